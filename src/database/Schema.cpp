#include "Schema.h"
#include "DbError.h"
#include "PasswordVerifier.h"
#include "SqliteSupport.h"
#include <QFile>
#include <QRegularExpression>

// The resource lives in a static library; registering it here keeps it linked in
// whichever program uses the schema.
static void initSchemaResource() { Q_INIT_RESOURCE(tavrel_schema); }

namespace Schema {

QString sql()
{
    // Each statement on one line, its white space folded and without the comments: a file
    // keeps the text of every CREATE on its first page, and the whole layout fits there only
    // so. (The checks of a file's layout fold white space too, so files made with the text
    // as written still match.)
    static const QString text = [] {
        initSchemaResource();
        QFile file(QStringLiteral(":/schema.sql"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
        static const QRegularExpression space(QStringLiteral("\\s+"));
        QStringList statements;
        for (QString statement : QString::fromUtf8(file.readAll()).remove(comment).split(QLatin1Char(';'))) {
            statement = statement.replace(space, QStringLiteral(" ")).trimmed();
            if (!statement.isEmpty())
                statements << statement + QLatin1Char(';');
        }
        return statements.join(QLatin1Char('\n'));
    }();
    return text;
}

QStringList tables()
{
    static const QRegularExpression create(QStringLiteral(R"re(CREATE\s+TABLE\s+(?:\[([^\]]+)\]|"([^"]+)"|(\w+)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    auto it = create.globalMatch(sql());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString name = m.captured(1);
        if (name.isEmpty())
            name = m.captured(2);
        if (name.isEmpty())
            name = m.captured(3);
        if (name.compare(QLatin1String(kMetaTable), Qt::CaseInsensitive) != 0)
            names << name;
    }
    return names;
}

QStringList historyTables() { return {QStringLiteral("TavrelChangeSets"), QStringLiteral("TavrelChangeRows")}; }

QString historySql()
{
    const QString all = sql();
    const qsizetype at = all.indexOf(QLatin1String("CREATE TABLE TavrelChangeSets"));
    return at < 0 ? QString() : all.mid(at);
}

void create(const QString& path, const QString& password)
{
    const QString schema = sql();
    if (schema.isEmpty())
        throw DbError(DbErr::NotCompanyDatabase, QStringLiteral("The database layout is missing from the program."));

    // Making the file with NewOnly fails if it exists, even if another process made it
    // a moment ago; SQLite takes an empty file as a new database.
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                throw DbError(DbErr::DatabaseExists, QStringLiteral("Database '%1' already exists.").arg(path));
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("Cannot create '%1': %2").arg(path, file.errorString()));
        }
    }

    sqlite3* db = nullptr;
    try {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            throw Sql::error(db, rc);
        Sql::exec(db, "BEGIN");
        Sql::exec(db, schema.toUtf8().constData());
        Sql::Statement insert(db, QStringLiteral("INSERT INTO %1 (Name, Value) VALUES (?, ?)")
                                      .arg(Sql::quoteIdentifier(QLatin1String(kMetaTable))));
        const QVariantList rows[] = {
            {QLatin1String(kFormatName), QLatin1String(kFormatValue)},
            {QLatin1String(kFormatVersionName), QString::number(kFormatVersion)},
            {QLatin1String(PasswordVerifier::kMetaName), PasswordVerifier::makeVerifier(password)},
        };
        for (const QVariantList& row : rows) {
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
        insert = Sql::Statement();
        Sql::exec(db, "COMMIT");
        const int closed = sqlite3_close(db);
        db = nullptr;
        if (closed != SQLITE_OK)
            throw Sql::error(nullptr, closed);
    } catch (...) {
        sqlite3_close_v2(db);
        // A half-made file would later be taken for a damaged company database.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw;
    }
}

}
