/*
 * Keeps one shared customer in CurrentCustomer and moves customer rows between it and the
 * database. CustomerGet first empties the record and then fills it from the kept CustomersView
 * list, storing the row version it read. CustomerWrite and CustomerRowDelete later pass that
 * version back so that a row changed by someone else since is refused. The reference helpers count
 * or propose CustomerRef values, always leaving out the customer's own id so that it never
 * conflicts with itself.
 */
#include "Customers.h"
#include "database/company/CheckedWrite.h"
#include "RecordCount.h"
#include "ReferenceProposal.h"
#include "database/DbError.h"
#include "database/History.h"
#include "database/company/CompanyDatabase.h"
#include "shell/Errors.h"
#include "shell/System.h"

CustomerRecord CurrentCustomer;

void CustomerInitialize()
{
    try {
        // The statement totals are gathered elsewhere, so they are kept across the reset while
        // every other field goes back to its default.
        const double invoiced = CurrentCustomer.TotalInvoiced;
        const double paid = CurrentCustomer.TotalPaid;
        CurrentCustomer = CustomerRecord();
        CurrentCustomer.TotalInvoiced = invoiced;
        CurrentCustomer.TotalPaid = paid;
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS004"));
    }
}

bool CustomerGet(long CustomerId)
{
    // Runs before the try, so a customer that is not found leaves an empty record with -99 as its
    // id rather than the previous customer.
    CustomerInitialize();
    try {
        if (!CustomersView)
            throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
        Recordset& view = *CustomersView;
        // Stored below as Version; CustomerWrite and CustomerRowDelete compare it with the row as
        // it stands when they run.
        const qint64 version = CompanyDatabase::openDb().RowVersion(QStringLiteral("Customers"), CustomerId);
        view.FindFirst(QStringLiteral("customerid = ?"), {qlonglong(CustomerId)});
        if (view.NoMatch()) {
            ErrorReport(QStringLiteral("Couldn't find customer: ") + QString::number(CustomerId),
                        QStringLiteral("CustomerGet"));
            return false;
        }
        CustomerRecord& c = CurrentCustomer;
        c.Version = version;
        c.CustomerId = view.Field(QStringLiteral("CustomerId")).toLongLong();
        c.CustomerRef = view.Field(QStringLiteral("CustomerRef")).toString();
        c.CustomerName = view.Field(QStringLiteral("CustomerName")).toString();
        const QVariant billing = view.Field(QStringLiteral("BillingAddressId"));
        // A null column leaves the 0 set by CustomerInitialize, which means no address.
        if (!billing.isNull())
            c.BillingAddressId = billing.toLongLong();
        const QVariant shipping = view.Field(QStringLiteral("ShippingAddressId"));
        if (!shipping.isNull())
            c.ShippingAddressId = shipping.toLongLong();
        const QVariant term = view.Field(QStringLiteral("Ptermid"));
        // Without a term, PtermId stays -99 and PaymentTerm stays empty; the term's name is read
        // only together with its id.
        if (!term.isNull()) {
            c.PtermId = term.toLongLong();
            c.PaymentTerm = view.Field(QStringLiteral("PaymentTerm")).toString();
        }
        const QVariant limit = view.Field(QStringLiteral("CreditLimit"));
        c.CreditLimit = limit.isNull() ? 0.0 : limit.toDouble();
        const QVariant discount = view.Field(QStringLiteral("Discount"));
        c.Discount = discount.isNull() ? 0.0 : discount.toDouble();
        return true;
    } catch (...) {
        // The fields read so far stay; the caller goes on with them.
        ErrorReport(QString(), QString(), 0, QStringLiteral("CUS003"));
        return true;
    }
}

QString CustomerDefaultRef(const QString& name, long CustomerId)
{
    return ReferenceProposal(name, QStringLiteral("SELECT CustomerId,CustomerRef FROM Customers order by CustomerRef"),
                             QStringLiteral("CustomerRef = ? and CustomerId <> ?"), CustomerId);
}

bool CustomerRefTaken(const QString& ref, long CustomerId, bool* failed)
{
    // COLLATE NOCASE makes "abc" conflict with a stored "ABC". Leaving out CustomerId lets a
    // customer be saved again under its own reference.
    const qint64 count = RecordCount(QStringLiteral("Select CustomerRef from Customers where CustomerRef = ? COLLATE NOCASE "
                                      "and CustomerId <> ?"),
                       {ref, qlonglong(CustomerId)});
    // A failed count gives a negative value, for example -1: *failed becomes true and the function
    // returns false, because -1 > 0 is false.
    if (failed)
        *failed = count < 0;
    return count > 0;
}

QString CustomerRefClean(const QString& ref)
{
    // "  ab12 " becomes "AB12".
    return ref.trimmed().toUpper();
}

long CustomerInvoiceCount(long CustomerId)
{
    return System::RecordCountGet(QStringLiteral("Select InvoiceId from Invoices where CustomerId = ?"),
                                  {qlonglong(CustomerId)});
}

long CustomerWrite(Recordset& table, const CustomerRecord& c, bool existing)
{
    // Created before any row is touched and kept until the function returns, named after the
    // trimmed reference.
    const ChangeSet set(CompanyDatabase::openDb(), QStringLiteral("Saved customer ") + c.CustomerRef.trimmed(),
                        QLatin1String(History::kCustomer));
    if (existing) {
        table.FindFirst(QStringLiteral("Customerid = ?"), {qlonglong(c.CustomerId)});
        // Never fall back to whatever row the cursor stands on.
        if (table.NoMatch())
            throw DbError(DbErr::RecordDeleted, QStringLiteral("Record is deleted."));
        // Checked before Edit, so a refused version stops the write before any field is set.
        CompanyDatabase::openDb().RequireRowVersion(QStringLiteral("Customers"), c.CustomerId, c.Version,
                                                    QStringLiteral("Customer ") + c.CustomerRef);
        table.Edit();
    } else {
        table.AddNew();
    }
    table.SetField(QStringLiteral("CustomerRef"), c.CustomerRef);
    table.SetField(QStringLiteral("CustomerName"), c.CustomerName);
    table.SetField(QStringLiteral("CreditLimit"), c.CreditLimit);
    table.SetField(QStringLiteral("Discount"), c.Discount);
    // The 0 and -99 markers leave the column out: an existing row keeps its stored value and a new
    // row gets none from here.
    if (c.BillingAddressId != 0)
        table.SetField(QStringLiteral("BillingAddressId"), qlonglong(c.BillingAddressId));
    if (c.ShippingAddressId != 0)
        table.SetField(QStringLiteral("ShippingAddressId"), qlonglong(c.ShippingAddressId));
    if (c.PtermId != -99)
        table.SetField(QStringLiteral("Ptermid"), qlonglong(c.PtermId));
    return long(table.Update());
}

void CustomerRowDelete(long CustomerId, qint64 version, const QString& ref)
{
    RowWriteChecked(QStringLiteral("Customers"), CustomerId, version, QStringLiteral("Customer ") + ref,
                     QStringLiteral("Delete from Customers where CustomerId = ?"));
}
