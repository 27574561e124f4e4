#include "CompanyCopy.h"
#include "Database.h"
#include "DbError.h"
#include "Engine.h"
#include "PgEngine.h"
#include "Schema.h"
#include "ServerLogin.h"
#include "SqliteSupport.h"
#include "Workspace.h"
#include <QCryptographicHash>
#include <QFile>
#include <cstring>

namespace {

QStringList companyTables() { return QStringList{QLatin1String(Schema::kMetaTable)} + Schema::tables(); }

// A table's columns as `db` declares them; a company without the table is not one.
QList<Engine::Column> columnsOf(Engine::Connection& db, const QString& table)
{
    const QList<Engine::Column> columns = db.tableColumns(table);
    if (columns.isEmpty())
        throw DbError(DbErr::NotCompanyDatabase, QStringLiteral("The company has no table '%1'.").arg(table));
    return columns;
}

// Reads `columns` of the table in `db`'s key order.
QString readSql(Engine::Connection& db, const QString& table, const QList<Engine::Column>& columns)
{
    QStringList names;
    for (const Engine::Column& c : columns)
        names << Sql::quoteIdentifier(c.name);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(names.join(QStringLiteral(", ")), Sql::quoteIdentifier(table), Sql::quoteIdentifier(db.rowKey(table)));
}

// One value in a form that is the same whichever engine read it: a tag, then the value.
void addValue(QCryptographicHash& hash, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        hash.addData("N;");
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        char bits[sizeof d];
        std::memcpy(bits, &d, sizeof d);
        hash.addData("D");
        hash.addData(QByteArrayView(bits, sizeof bits));
        break;
    }
    case QMetaType::Bool:
        hash.addData(v.toBool() ? "B1" : "B0");
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        hash.addData("I" + QByteArray::number(v.toLongLong()));
        break;
    case QMetaType::QDate:
        hash.addData("T" + v.toDate().toString(Qt::ISODate).toLatin1());
        break;
    case QMetaType::QDateTime:
        hash.addData("T" + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
        break;
    case QMetaType::QByteArray:
        hash.addData("X" + QByteArray::number(v.toByteArray().size()) + ":");
        hash.addData(v.toByteArray());
        break;
    default: {
        const QByteArray text = v.toString().toUtf8();
        hash.addData("S" + QByteArray::number(text.size()) + ":");
        hash.addData(text);
        break;
    }
    }
    hash.addData(";");
}

bool absentHistory(Engine::Connection& db, const QString& table)
{
    return Schema::historyTables().contains(table) && db.tableColumns(table).isEmpty();
}

QList<CompanyCopy::TableSum> sumsOf(Engine::Connection& db)
{
    QList<CompanyCopy::TableSum> out;
    for (const QString& table : companyTables()) {
        CompanyCopy::TableSum sum;
        sum.table = table;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A company made before the history of changes has none: the same as an empty one.
        if (absentHistory(db, table)) {
            sum.checksum = hash.result();
            out.append(sum);
            continue;
        }
        const QList<Engine::Column> columns = columnsOf(db, table);
        auto rows = db.query(readSql(db, table, columns), {});
        while (rows->next()) {
            ++sum.rows;
            for (int c = 0; c < columns.size(); ++c)
                addValue(hash, rows->value(c, columns.at(c).kind));
            hash.addData("\n");
        }
        sum.checksum = hash.result();
        out.append(sum);
    }
    return out;
}

// A company made to receive the copy, and how to take it away again.
struct Target
{
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Database> db;
    std::function<void()> discard;
};

Target makeTarget(const QString& path, const QString& password)
{
    Target t;
    if (PgConnection::isServerName(path)) {
        // Refused unless the database is empty, so nothing of someone's is overwritten.
        PgConnection::createCompany(path, ServerLogin::password(path), password);
        t.discard = [path] { PgConnection::removeCompany(path, ServerLogin::password(path)); };
    } else {
        // Refused when the file exists, for the same reason.
        Schema::create(path, password);
        t.discard = [path] {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        };
    }
    try {
        t.workspace = Workspace::CreateWorkspace(QStringLiteral("copy"), QString(), QString());
        t.db = t.workspace->OpenDatabase(path, true, false, QStringLiteral(";pwd=") + password);
    } catch (...) {
        t.discard();
        throw;
    }
    return t;
}

}

namespace CompanyCopy {

QList<TableSum> sums(Database& db) { return sumsOf(Engine::Access::of(db)); }

void copy(const QString& source, const QString& target, const QString& password, const Progress& progress)
{
    auto sourceWs = Workspace::CreateWorkspace(QStringLiteral("copy"), QString(), QString());
    // Held alone for the length of the copy, so the rows compared are the rows copied.
    auto from = sourceWs->OpenDatabase(source, true, true, QStringLiteral(";pwd=") + password);
    copyFrom(*from, target, password, progress);
}

void copyFrom(Database& source, const QString& target, const QString& password, const Progress& progress)
{
    Engine::Connection& src = Engine::Access::of(source);

    Target to = makeTarget(target, password);
    Engine::Connection& dst = Engine::Access::of(*to.db);
    try {
        to.workspace->BeginTrans();
        // The new company's own format rows give way to the source's (its password among them).
        dst.execute(QStringLiteral("DELETE FROM %1").arg(Sql::quoteIdentifier(QLatin1String(Schema::kMetaTable))), {});
        constexpr qint64 kTellEvery = 100000;
        for (const QString& table : companyTables()) {
            if (absentHistory(src, table))
                continue;
            // The target's columns, read from the source by name and as the target declares them.
            const QList<Engine::Column> columns = columnsOf(dst, table);
            QStringList names;
            for (const Engine::Column& c : columns)
                names << c.name;
            auto rows = src.query(readSql(src, table, columns), {});
            qint64 done = 0;
            dst.bulkInsert(table, names, [&](QVariantList& row) {
                if (!rows->next())
                    return false;
                row.resize(columns.size());
                for (int c = 0; c < columns.size(); ++c)
                    row[c] = rows->value(c, columns.at(c).kind);
                if (++done % kTellEvery == 0 && progress)
                    progress(table, done);
                return true;
            });
            if (progress)
                progress(table, done);
        }
        const QList<TableSum> wanted = sumsOf(src);
        const QList<TableSum> got = sumsOf(dst);
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            if (i >= got.size() || !(wanted.at(i) == got.at(i)))
                throw DbError(DbErr::NotCompanyDatabase,
                              QStringLiteral("The copy of table '%1' differs from the original (%2 rows, %3 copied); "
                                             "nothing was kept.")
                                  .arg(wanted.at(i).table)
                                  .arg(wanted.at(i).rows)
                                  .arg(i < got.size() ? got.at(i).rows : 0));
        }
        to.workspace->CommitTrans();
        to.db->Close();
    } catch (...) {
        try {
            if (to.workspace->transactionLevel() > 0)
                to.workspace->Rollback();
        } catch (...) {
        }
        to.db->Close();
        try {
            to.discard();
        } catch (...) {
            // The first failure is the one to tell.
        }
        throw;
    }
}

}
