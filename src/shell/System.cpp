/*
 * Gives shared helpers for queries on the open company database, for files and processes, and for
 * widgets. The query routines reach the database only through openCompanyDb, which throws when no
 * company is open. Each of them catches any failure, reports it with its own location code and
 * returns a marker value instead: -1, QVariant(-99) or a null QVariant.
 */
#include "System.h"
#include "Errors.h"
#include "database/company/CompanyDatabase.h"
#include "platform/Money.h"
#include "platform/Processes.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextEdit>

namespace {
std::shared_ptr<Database> openCompanyDb()
{
    // Both a missing database and one that is no longer open end the call here.
    if (!CompanyDb || !CompanyDb->isOpen())
        throw AppError(91, QStringLiteral("Object variable or With block variable not set"));
    return CompanyDb;
}

// "Company Details" -> "[Company Details]", so names with blanks work in SQL.
QString quotedName(const QString& name)
{
    const QString n = name.trimmed();
    // Names already in brackets pass through, after trimming.
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        return n;
    return QLatin1Char('[') + n + QLatin1Char(']');
}

// The program and its arguments of a command line, unless the whole text names an
// existing program (a path with blanks).
QStringList commandParts(const QString& commandLine)
{
    // A path with a blank such as "/opt/my tools/calc" would be split at the blank by
    // splitCommand, so an existing file is kept whole.
    if (QFileInfo(commandLine).isFile())
        return {commandLine};
    return QProcess::splitCommand(commandLine);
}
}

namespace System {
bool FileExists(const QString& path)
{
    // Not a folder, device or named pipe: opening a pipe would wait for a writer for ever.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    // The file must also open for reading. A file that exists but cannot be read counts as absent.
    return f.open(QIODevice::ReadOnly);
}

int ShellOpen(const QString& file, const QString& parameters)
{
    try {
        if (!parameters.trimmed().isEmpty()) {
            const QFileInfo info(file);
            // Only an executable file given non-blank parameters is started directly. It returns
            // 33 when start gives a nonzero pid, and 0 otherwise.
            if (info.isFile() && info.isExecutable())
                return Processes::start(file, QProcess::splitCommand(parameters)) != 0 ? 33 : 0;
        }
        // Everything else is handed to openUrl, with the same 33 or 0 result.
        return Processes::openUrl(file) ? 33 : 0;
    } catch (...) {
        return 0;
    }
}

qint64 CalculatorRun()
{
    const QString program = Processes::calculatorProgram();
    qint64 pid = 0;
    if (!program.isEmpty()) {
        QStringList parts = commandParts(program);
        if (!parts.isEmpty()) {
            // The first part is the program, and the rest are its arguments.
            const QString exe = parts.takeFirst();
            pid = Processes::start(exe, parts);
        }
    }
    // A pid of 0 covers both an empty calculator setting and a failed start.
    if (pid == 0) {
        ErrorReport(QStringLiteral("Can't run: ") + (program.isEmpty() ? QStringLiteral("calculator") : program),
                    QString(), 0, QStringLiteral("SYS015"));
    }
    return pid;
}

long RecordCountGet(const QString& sql, const QVariantList& params)
{
    try {
        // A snapshot knows its full count at once; a forward-only set only what it fetched.
        auto rs = openCompanyDb()->OpenRecordset(sql, dbOpenSnapshot, 0, params);
        const long count = rs->RecordCount();
        rs->Close();
        return count;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("SYS005"));
        return -1;
    }
}

QVariant SingleValueGet(const QString& sql, const QVariantList& params)
{
    try {
        auto rs = openCompanyDb()->OpenRecordset(sql, dbOpenForwardOnly, 0, params);
        // No row gives -99, and so does more than one row. Only exactly one row returns its first
        // field.
        if (rs->Eof())
            return QVariant(-99);
        const QVariant value = rs->Field(0);
        rs->MoveNext();
        if (!rs->Eof())
            return QVariant(-99);
        return value;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("SYS006"));
        return QVariant(-99);
    }
}

QVariant FieldLookup(const QString& table, const QString& field, const QString& keyField, const QVariant& keyValue)
{
    try {
        // Each name is bracketed, and the key value is bound as a parameter rather than written
        // into the text.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(quotedName(field), quotedName(table), quotedName(keyField));
        auto rs = openCompanyDb()->OpenRecordset(sql, dbOpenForwardOnly, 0, {keyValue});
        if (rs->Eof())
            return QVariant();
        // Only the first matching row's field is returned. No match gives a null QVariant.
        return rs->Field(0);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("SYS014"));
        return QVariant();
    }
}

double RoundTo(double value, int decimals)
{
    return Money::roundTo(value, decimals);
}

bool IsBlank(const QWidget* control)
{
    // A null control counts as blank. A widget of a type not listed below is never blank.
    if (!control)
        return true;
    if (auto* e = qobject_cast<const QLineEdit*>(control))
        return e->text().isEmpty();
    if (auto* l = qobject_cast<const QLabel*>(control))
        return l->text().isEmpty();
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->text().isEmpty();
    if (auto* c = qobject_cast<const QComboBox*>(control))
        return c->currentText().isEmpty();
    if (auto* t = qobject_cast<const QTextEdit*>(control))
        return t->toPlainText().isEmpty();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(control))
        return p->toPlainText().isEmpty();
    return false;
}

QString StringRemove(QString text, const QString& part)
{
    // An empty part would otherwise be passed to remove, so the text is returned as it is.
    if (part.isEmpty())
        return text;
    return text.remove(part, Qt::CaseSensitive);
}

void TextSelectAll(QLineEdit* box)
{
    if (box)
        box->selectAll();
}

void FontCopy(QFont& target, const QFont& source)
{
    target.setFamily(source.family());
    target.setBold(source.bold());
    target.setItalic(source.italic());
    // The point size is copied when set, otherwise the pixel size. When neither is set, the target
    // keeps its own size.
    if (source.pointSizeF() > 0)
        target.setPointSizeF(source.pointSizeF());
    else if (source.pixelSize() > 0)
        target.setPixelSize(source.pixelSize());
    target.setStrikeOut(source.strikeOut());
    target.setUnderline(source.underline());
    // Weight is set last, so the source's exact weight replaces the one setBold chose.
    target.setWeight(source.weight());
}
}
