/*
 * Loads one customer's invoices into the shared StatementRecords list, applying the ageing and
 * open-items filters. It also counts every invoice, filtered out or not, and sums the listed
 * totals and payments into CurrentCustomer. reset returns the list, counters and totals to their
 * empty state, both before the query and again after a failure, so a partly filled result is never
 * left behind.
 */
#include "StatementRecords.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/Customers.h"
#include "platform/AppInfo.h"
#include "shell/Errors.h"
#include "shell/System.h"

std::vector<StatementRecord> StatementRecords(1);

namespace {
// A null amount counts as 0 before rounding to two places.
double cents(const QVariant& v) { return System::RoundTo(v.isNull() ? 0.0 : v.toDouble(), 2); }

void reset(int& RecordCounter, long* invoiceCount)
{
    // The list is reset to one default element, not emptied.
    StatementRecords.assign(1, StatementRecord());
    RecordCounter = 0;
    if (invoiceCount)
        *invoiceCount = 0;
    CurrentCustomer.TotalInvoiced = 0;
    CurrentCustomer.TotalPaid = 0;
}
}

int AgeingDays(std::optional<int> AgeIng)
{
    // Only the exact values 7, 30 and 60 are kept; nullopt, 14 or 90 all give 0.
    return AgeIng && (*AgeIng == 7 || *AgeIng == 30 || *AgeIng == 60) ? *AgeIng : 0;
}

QDateTime AgeingCutOff(int days) { return QDateTime::currentDateTime().addDays(-days); }

bool StatementRecordsGet(long CustId, bool ShowOpenItemsOnly, int& RecordCounter, std::optional<int> AgeIng,
                         long* invoiceCount)
{
    reset(RecordCounter, invoiceCount);
    const int days = AgeingDays(AgeIng);
    const bool aged = days > 0;
    try {
        // The age test is a column rather than a condition, so that the one query also
        // counts the invoices it leaves out.
        const QVariant cutOff = aged ? QVariant(AgeingCutOff(days)) : QVariant();
        auto rs = CompanyDatabase::openDb().OpenRecordset(
            QStringLiteral("SELECT InvoiceId, InvoiceNumber, InvoiceDate, SubTotal, TaxTotal, GrandTotal, "
                           "TotalPayments, InvoiceDate <= ? FROM Invoices WHERE CustomerId = ? "
                           "ORDER BY InvoiceNumber DESC"),
            dbOpenForwardOnly, dbReadOnly, {cutOff, qlonglong(CustId)});
        std::vector<StatementRecord> rows;
        long all = 0;
        double invoiced = 0, paid = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++all;
            // An invoice too recent for the ageing is skipped here, after it has already been
            // counted in all.
            if (aged && !rs->Field(7).toBool())
                continue;
            const double grand = cents(rs->Field(5));
            const double payments = cents(rs->Field(6));
            // The rounded figures are compared exactly, so a difference below half a cent counts
            // as settled.
            if (ShowOpenItemsOnly && grand == payments)
                continue;
            StatementRecord r;
            r.InvoiceId = long(rs->Field(0).toLongLong());
            r.InvoiceNumber = rs->Field(1).toDouble();
            r.InvoiceDate = rs->Field(2).toDate();
            r.SubTotal = cents(rs->Field(3));
            r.TaxTotal = cents(rs->Field(4));
            r.GrandTotal = grand;
            r.TotalPayments = payments;
            rows.push_back(r);
            invoiced += grand;
            paid += payments;
        }
        RecordCounter = int(rows.size());
        // With nothing listed, StatementRecords keeps the single empty element set by reset.
        if (!rows.empty())
            StatementRecords = std::move(rows);
        if (invoiceCount)
            *invoiceCount = all;
        CurrentCustomer.TotalInvoiced = invoiced;
        CurrentCustomer.TotalPaid = paid;
        return true;
    } catch (...) {
        // The error details are taken first, then every output is cleared before the report.
        const ErrInfo err = currentError();
        reset(RecordCounter, invoiceCount);
        ErrorReport(AppInfo::description()
                        + QStringLiteral(" could not retrieve statement records for the following reason : ")
                        + QLatin1Char('\r') + QString::number(err.number) + QLatin1Char(' ') + err.description,
                    QString(), 0, QStringLiteral("PAY021"));
        return false;
    }
}
