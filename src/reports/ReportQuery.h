#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

// The queries behind the invoice report (type 0) and the payment report (type 1), and the
// sort choices of those and of the aged receivables (type 4).
namespace ReportQuery {
enum Type { Invoices = 0, Payments = 1, Statements = 2, AgedReceivables = 4 };

struct SortOption
{
    QString Caption;
    QString OrderBy;
};
// The sort choices of the report type, in list order (six of the invoice and payment
// reports, two of the aged receivables); empty for other types.
QList<SortOption> sortOptions(int type);

// A stored sort order is used only when it is one of the known ORDER BY texts or "1";
// anything else counts as none chosen ("XXX"), so nothing from a settings file becomes SQL.
inline const QString kNoSortOrder = QStringLiteral("XXX");
bool isKnownSortOrder(const QString& orderBy);
QString sortOrderFromSetting(const QString& stored);

struct Query
{
    QString sql;
    QVariantList params;
};
// The report's query for one customer (customerId > 0) or all, over the days from..to
// (both ends included; no date filter when either is invalid), in the sort order (which
// must be known; "XXX" sorts by the first column). Customer references sort as the lists
// sort them, case folded. Throws AppError for another type.
Query ReportSql(int type, long customerId, const QDate& from, const QDate& to, const QString& sortOrder);
}
