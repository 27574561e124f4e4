#pragma once
#include "ReportFormat.h"
#include "payments/Receivables.h"
#include <QString>
#include <vector>

class QIODevice;

// The aged receivables report: one line per customer with something open (reference,
// name, the five age columns, credit and total), a totals line, and optionally each open
// invoice under its customer with its age.
namespace AgedReport {
enum class Order { ByRef, ByBalance };

// Customers by reference as the lists sort them, or largest balance first (then by reference).
void sortRows(std::vector<Receivables::CustomerAgeing>& rows, Order order);

// What the report says its ages count from.
QString basisCaption(Receivables::Basis basis);

QString headingLine();
QString customerLine(const Receivables::CustomerAgeing& c);
// An open invoice: its number, date and age, the amount in its age's column (or in credit).
QString itemLine(const Receivables::OpenItem& item);
QString totalsLine(const Receivables::CustomerAgeing& totals);

// Writes the report (heading block with the day in `heading.today`, the lines, the totals,
// the end line; CR LF, UTF-8); `shown` as for the other reports. Returns the customers written.
qint64 Spool(const std::vector<Receivables::CustomerAgeing>& rows, const ReportFormat::Heading& heading,
             bool withItems, QIODevice& out, QString* shown = nullptr);

// The customer lines as delimited text (as the other exports: quoting, harmless texts, a
// header record when asked), the amounts as plain numbers with two decimals so that a
// spreadsheet adds them up. Written through a temporary file. Returns the records written
// (without the header). Throws AppError.
long Export(const std::vector<Receivables::CustomerAgeing>& rows, const QString& path, bool includeHeader,
            const QString& separator);
}
