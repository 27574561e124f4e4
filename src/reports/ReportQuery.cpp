/*
 * Builds the SQL and bound parameters of the invoice and payment reports, and holds the lists of
 * sort choices that an ORDER BY text may come from. sortOptions is the one source of allowed ORDER
 * BY texts. isKnownSortOrder and sortOrderFromSetting check a stored text against those lists, and
 * ReportSql checks it again before appending it. The customer and the dates are bound as
 * parameters and are never written into the SQL text.
 */
#include "ReportQuery.h"
#include "database/TextCollation.h"
#include "database/Value.h"
#include "platform/AppError.h"

namespace ReportQuery {

QList<SortOption> sortOptions(int type)
{
    // Sorted when the report is written, never by the database: these texts are no SQL.
    if (type == AgedReceivables)
        return {{QStringLiteral("Customer Ref (Ascending)"), QStringLiteral("CustomerRef ASC")},
                {QStringLiteral("Balance (Largest First)"), QStringLiteral("Balance DESC")}};
    // Statements and any number other than these three report types get an empty list.
    const bool invoices = type == Invoices;
    if (!invoices && type != Payments)
        return {};
    // Only the date caption and date column differ between the invoice and payment lists. The six
    // entries are in the order the list shows them.
    const QString date = invoices ? QStringLiteral("Invoice") : QStringLiteral("Payment");
    return {{date + QStringLiteral(" Date (Ascending)"), date + QStringLiteral("Date ASC")},
            {date + QStringLiteral(" Date (Decending)"), date + QStringLiteral("Date DESC")},
            {QStringLiteral("Customer Ref (Ascending)"), QStringLiteral("CustomerRef ASC")},
            {QStringLiteral("Customer Ref (Decending)"), QStringLiteral("CustomerRef DESC")},
            {QStringLiteral("Invoice Number (Decending)"), QStringLiteral("InvoiceNumber DESC")},
            {QStringLiteral("Invoice Number (Ascending)"), QStringLiteral("InvoiceNumber ASC")}};
}

bool isKnownSortOrder(const QString& orderBy)
{
    // "1" is accepted because it is the sort by the first column that ReportSql falls back to.
    if (orderBy == QLatin1String("1"))
        return true;
    // A text known to any report passes here. ReportSql then decides whether it fits its own
    // query.
    for (int type : {Invoices, Payments, AgedReceivables}) {
        for (const SortOption& o : sortOptions(type)) {
            if (o.OrderBy == orderBy)
                return true;
        }
    }
    return false;
}

QString sortOrderFromSetting(const QString& stored)
{
    // Unknown texts, an empty setting among them, become kNoSortOrder. "XXX" is itself unknown, so
    // it comes back through the fallback unchanged.
    return isKnownSortOrder(stored) ? stored : kNoSortOrder;
}

Query ReportSql(int type, long customerId, const QDate& from, const QDate& to, const QString& sortOrder)
{
    Query q;
    if (type == Invoices) {
        q.sql = QStringLiteral(
            "SELECT Invoices.InvoiceId, 'X' AS PaymentDate, Invoices.InvoiceNumber, Invoices.InvoiceDate, "
            "Invoices.SubTotal, Invoices.TaxTotal, Invoices.GrandTotal, Invoices.TotalPayments, "
            "Customers.CustomerId, Customers.CustomerRef, Customers.CustomerName "
            "FROM Customers INNER JOIN Invoices ON Customers.CustomerId = Invoices.CustomerId ");
    } else if (type == Payments) {
        q.sql = QStringLiteral(
            "SELECT Customers.CustomerId, Customers.CustomerRef, Customers.CustomerName, Invoices.InvoiceId, "
            "Invoices.InvoiceNumber, Invoices.InvoiceDate, Invoices.SubTotal, Invoices.TaxTotal, "
            "Invoices.GrandTotal, Invoices.TotalPayments, Payments.PaymentId, Payments.PaymentDate, "
            "Payments.PaymentAmount, Payments.PaymentText "
            "FROM Customers INNER JOIN (Invoices LEFT JOIN Payments ON Invoices.InvoiceId = Payments.InvoiceId) "
            "ON Customers.CustomerId = Invoices.CustomerId ");
    } else {
        // Statements, AgedReceivables and any other number get AppError 5 and no query.
        throw AppError(5, QStringLiteral("Can't find report : ") + QString::number(type));
    }

    // A customerId of zero or less means all customers. The "> 0" filter still opens the WHERE
    // clause, so the date filter can always begin with AND.
    if (customerId > 0) {
        q.sql += QStringLiteral("WHERE Customers.CustomerId = ? ");
        q.params << qlonglong(customerId);
    } else {
        q.sql += QStringLiteral("WHERE Customers.CustomerId > 0 ");
    }
    // In the payment report the filter is on Payments.PaymentDate. When dates are given, an
    // invoice without payments has a NULL date from the LEFT JOIN and is left out.
    if (from.isValid() && to.isValid()) {
        // The day after the last, so a date stored with a time of day still counts.
        const QString column = type == Invoices ? QStringLiteral("Invoices.InvoiceDate") : QStringLiteral("Payments.PaymentDate");
        q.sql += QStringLiteral("AND %1 >= ? AND %1 < ? ").arg(column);
        q.params << Value::isoDate(from) << Value::isoDate(to.addDays(1));
    }
    // Only known texts reach this point; the placeholder sorts by the first column.
    // The aged receivables' "Balance DESC" names no column of these queries.
    const QList<SortOption> aged = sortOptions(AgedReceivables);
    // Example: "Balance DESC" is a known text but becomes "1" here, while "CustomerRef ASC" from
    // the aged receivables list is kept.
    const bool sql = isKnownSortOrder(sortOrder) && sortOrder != aged.at(1).OrderBy;
    QString order = sql ? sortOrder : QStringLiteral("1");
    // References sort as the lists sort them, not by their bytes ("aardvark" before "Zulu").
    const QString ref = QStringLiteral("CustomerRef ");
    // Example: "CustomerRef DESC" becomes "CustomerRef COLLATE <kFolded> DESC", because the
    // collation goes between the column and the direction. "1" and the date and number orders are
    // left as they are.
    if (order.startsWith(ref))
        order.insert(ref.size(), QStringLiteral("COLLATE %1 ").arg(QLatin1String(TextCollation::kFolded)));
    // The ORDER BY text cannot be a bound parameter, so only texts from sortOptions or "1" are
    // ever appended here.
    q.sql += QStringLiteral("ORDER BY ") + order;
    return q;
}
}
