#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

class QFont;
class QLineEdit;
class QWidget;

// Small routines that several windows share.
namespace System {
// True when the file can be opened for reading (false for a folder or an unreadable file).
bool FileExists(const QString& path);
// Opens a document, program or web address with the desktop; > 32 on success, 0 on failure.
int ShellOpen(const QString& file, const QString& parameters = QString());
// Starts the desktop's calculator; its process id, 0 (after "Can't run: " ... "SYS015") on failure.
qint64 CalculatorRun();

// One-value look-ups over the open company database (CompanyDb). SQL values are bound.
// Number of rows of the statement; -1 after reporting "SYS005" on error.
long RecordCountGet(const QString& sql, const QVariantList& params = {});
// First column when the statement returns exactly one row (may be a null QVariant),
// else -99; -99 after reporting "SYS006" on error.
QVariant SingleValueGet(const QString& sql, const QVariantList& params = {});
// Field of the first row of table where keyField = keyValue; a null QVariant when none
// ("SYS014" on error). Table and field names are the program's own, never user text.
QVariant FieldLookup(const QString& table, const QString& field, const QString& keyField,
                     const QVariant& keyValue);

// Largest whole number not above value * 10^decimals + 0.5, divided by 10^decimals.
double RoundTo(double value, int decimals);
// True when the widget's text (line edit, label, ...) is empty.
bool IsBlank(const QWidget* control);
// The text without any occurrence of part (part must not be empty: then text unchanged).
QString StringRemove(QString text, const QString& part);
void TextSelectAll(QLineEdit* box);
// Copies bold, family, italic, size, strike-out, underline, weight.
void FontCopy(QFont& target, const QFont& source);
}
