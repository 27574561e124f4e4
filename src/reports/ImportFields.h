#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// What a CSV file can bring in, field by field, and which column of the file feeds which
// field: found by the column's heading (the export's own headings and the usual English
// names), changed by the user, and kept under a name for the next file of the same kind.
namespace ImportFields {
enum class Kind { Customers, Products, Invoices };
enum class Type { Text, Number, Percent, Date, YesNo };

struct Field
{
    QString key;      // "CustomerRef", "BillingCity", ...
    QString label;    // as the mapping page shows it
    QString table;    // where the value is stored, for its size; empty when not stored as text
    QString column;
    Type type = Type::Text;
    QStringList names;   // headings that map to it by themselves, in folded form
};

const QList<Field>& fields(Kind kind);
// The field's position in fields(kind), -1 when there is none of that key.
int indexOf(Kind kind, const QString& key);
QString kindName(Kind kind);

// A heading as it is compared: folded case, letters and digits only ("Cust. Ref" -> "custref").
QString folded(const QString& heading);

// For each column of the file, the field it feeds, -1 for a column left out.
using Mapping = QList<int>;
// The field each heading names; a field named twice is fed by the first such column.
Mapping byHeadings(Kind kind, const QStringList& headings);
// True when the first record reads as headings: at least one of its values names a field.
bool looksLikeHeadings(Kind kind, const QStringList& firstRecord);
// What is missing before rows can be checked, or two columns feeding one field; empty when
// the mapping can be used.
QString mappingFault(Kind kind, const Mapping& mapping);

// Mappings kept in the settings under names of the user's choice.
QStringList savedNames(Kind kind);
void save(Kind kind, const QString& name, const QStringList& headings, const Mapping& mapping);
// The saved mapping applied to a file's headings: a column takes the field saved for its
// heading, or (for a file without headings) the field saved for its position.
Mapping load(Kind kind, const QString& name, const QStringList& headings, bool fileHasHeadings);
}
