// The two company databases made at build time: the template every new company starts
// from, and the sample company. Both are read from temporary copies.

#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/Recordset.h"
#include "database/Workspace.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Every slot reads from the two databases that initTestCase opens once and keeps in the members,
// and none of them writes. The workspace must exist before either database is opened.
class TestSampleData : public QObject
{
    Q_OBJECT

private:
    // Holds the copies that openCopy makes, so the engine here opens only the copies and never the
    // build-time files themselves.
    QTemporaryDir m_dir;
    std::shared_ptr<Workspace> m_ws;
    std::shared_ptr<Database> m_template;
    std::shared_ptr<Database> m_sample;

    // Copies source into m_dir under name and opens the copy, not exclusive and read-only, with
    // the default password. An empty path from the copy counts as failure and returns null, which
    // initTestCase's QVERIFY then reports.
    std::shared_ptr<Database> openCopy(const QString& source, const QString& name)
    {
        const QString copy = Fixtures::copyTo(source, m_dir, name);
        if (copy.isEmpty())
            return nullptr;
        return m_ws->OpenDatabase(copy, false, true, QStringLiteral(";pwd=") + PasswordVerifier::defaultPassword());
    }

    // Returns the first column of the first row as a long. It is meant for queries that always
    // yield exactly one row, such as COUNT(*) or the COALESCE(MAX(...), 0) in textsFitColumnSizes.
    static long count(Database& db, const QString& sql)
    {
        auto rs = db.OpenRecordset(sql, dbOpenSnapshot);
        return long(rs->Field(0).toLongLong());
    }

private slots:
    // Opening checks the format rows and the password verifier: both files must pass with
    // the password every company database is made with.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Checking that both built files exist makes a missing build output fail with its path,
        // rather than later with a null database.
        QVERIFY2(QFileInfo::exists(Fixtures::templatePath()), qPrintable(Fixtures::templatePath()));
        QVERIFY2(QFileInfo::exists(Fixtures::sampleDataPath()), qPrintable(Fixtures::sampleDataPath()));
        m_ws = Workspace::CreateWorkspace(QStringLiteral("test"), QStringLiteral("admin"), QString());
        m_template = openCopy(Fixtures::templatePath(), QStringLiteral("Template.tvl"));
        m_sample = openCopy(Fixtures::sampleDataPath(), QStringLiteral("testdata.tvl"));
        QVERIFY(m_template && m_template->isOpen());
        QVERIFY(m_sample && m_sample->isOpen());
    }

    void templateIsAnEmptyCompany()
    {
        auto company = m_template->OpenRecordset(QStringLiteral("SELECT * FROM [Company Details]"), dbOpenSnapshot);
        // A new company starts from exactly one settings row: id 1, invoice numbering from 1 and a
        // tax rate of 10.
        QCOMPARE(company->RecordCount(), 1L);
        QCOMPARE(company->Field(QStringLiteral("CompanyId")).toInt(), 1);
        QCOMPARE(company->Field(QStringLiteral("NextInvoiceNumber")).toDouble(), 1.0);
        QCOMPARE(company->Field(QStringLiteral("SalesTaxRate")).toDouble(), 10.0);
        for (const char* table : {"Invoices", "[Invoice Details]", "Payments", "Customers", "Products"})
            QCOMPARE(count(*m_template, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0L);
    }

    void sampleHasOneCompanyRow()
    {
        QCOMPARE(count(*m_sample, QStringLiteral("SELECT COUNT(*) FROM [Company Details]")), 1L);
    }

    // Header figures must be what the invoice editor would compute from the lines.
    void invoiceTotalsRecomputeFromLines()
    {
        // Both maps are keyed by InvoiceId: all sums every line total, and taxed sums only the
        // lines whose taxable flag is set.
        QHash<qlonglong, double> all, taxed;
        auto lines = m_sample->OpenRecordset(QStringLiteral("SELECT * FROM [Invoice Details]"), dbOpenSnapshot);
        for (; !lines->Eof(); lines->MoveNext()) {
            const QVariant q = lines->Field(QStringLiteral("Quantity"));
            // A null or zero quantity counts as one. Quantity NULL and unit price 12.5 give a line
            // total of 12.5; quantity 3 at the same price gives 37.5.
            const double qty = (q.isNull() || q.toDouble() == 0) ? 1.0 : q.toDouble();
            const double total = qty * lines->Field(QStringLiteral("UnitPrice")).toDouble();
            const qlonglong id = lines->Field(QStringLiteral("InvoiceId")).toLongLong();
            all[id] += total;
            if (lines->Field(QStringLiteral("taxable")).toBool())
                taxed[id] += total;
        }

        auto inv = m_sample->OpenRecordset(QStringLiteral("SELECT * FROM Invoices"), dbOpenSnapshot);
        // At least 30 invoices must exist, so the checks below cannot pass on a nearly empty
        // table.
        QVERIFY(inv->RecordCount() >= 30);
        for (; !inv->Eof(); inv->MoveNext()) {
            const qlonglong id = inv->Field(QStringLiteral("InvoiceId")).toLongLong();
            const QByteArray where = "invoice " + QByteArray::number(id);
            // This is checked first because all[id] on a missing key would insert zero, and an
            // invoice with no lines and zero totals would then pass.
            QVERIFY2(all.contains(id), where + " has no lines");
            // Discount and TaxRate are percentages. Lines of 100 (taxable) and 50, with Discount
            // 10 and TaxRate 10, give keep 0.9, SubTotal 150 × 0.9 = 135, TaxTotal 100 × 0.9 × 10
            // / 100 = 9 and GrandTotal 144.
            const double keep = 1.0 - inv->Field(QStringLiteral("Discount")).toDouble() / 100.0;
            const double rate = inv->Field(QStringLiteral("TaxRate")).toDouble();
            const double sub = inv->Field(QStringLiteral("SubTotal")).toDouble();
            const double tax = inv->Field(QStringLiteral("TaxTotal")).toDouble();
            const double grand = inv->Field(QStringLiteral("GrandTotal")).toDouble();
            QVERIFY2(std::abs(sub - all[id] * keep) < 1e-6, where + " SubTotal");
            // Tax may be rounded to cents.
            QVERIFY2(std::abs(tax - taxed[id] * keep * rate / 100.0) <= 0.005 + 1e-9, where + " TaxTotal");
            QVERIFY2(std::abs(grand - (sub + tax)) < 1e-6, where + " GrandTotal");
        }
    }

    void totalPaymentsMatchPaymentRows()
    {
        // Sums PaymentAmount per InvoiceId, so payments of 40 and 60 on one invoice give 100.
        QHash<qlonglong, double> paid;
        auto pay = m_sample->OpenRecordset(QStringLiteral("SELECT InvoiceId, PaymentAmount FROM Payments"),
                                           dbOpenSnapshot);
        for (; !pay->Eof(); pay->MoveNext())
            paid[pay->Field(0).toLongLong()] += pay->Field(1).toDouble();
        // The sample must hold payments, or every comparison below would only check for null
        // totals.
        QVERIFY(!paid.isEmpty());

        QSet<qlonglong> invoices;
        auto inv = m_sample->OpenRecordset(QStringLiteral("SELECT InvoiceId, TotalPayments FROM Invoices"),
                                           dbOpenSnapshot);
        for (; !inv->Eof(); inv->MoveNext()) {
            const qlonglong id = inv->Field(0).toLongLong();
            const QVariant total = inv->Field(1);
            invoices.insert(id);
            const QByteArray where = "invoice " + QByteArray::number(id);
            // An invoice with no payment rows must have a null TotalPayments, not zero. One with
            // payments must have a total equal to their sum.
            if (!paid.contains(id)) {
                QVERIFY2(total.isNull(), where + " has a total but no payments");
                continue;
            }
            QVERIFY2(!total.isNull(), where + " has payments but no total");
            QVERIFY2(std::abs(total.toDouble() - paid[id]) < 1e-6, where);
        }
        // This is the reverse direction: each invoice id found in Payments must also be one of the
        // invoices read above.
        for (auto it = paid.cbegin(); it != paid.cend(); ++it)
            QVERIFY2(invoices.contains(it.key()), "payment for a missing invoice");
    }

    void hasCreditNote()
    {
        // A credit note is recognised here only by a negative GrandTotal, and the sample must hold
        // at least one.
        QVERIFY(count(*m_sample, QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE GrandTotal < 0")) >= 1);
    }

    void nextInvoiceNumberIsUnused()
    {
        auto company = m_sample->OpenRecordset(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]"),
                                               dbOpenSnapshot);
        // Every number already issued must lie below NextInvoiceNumber, and none may repeat.
        // Invoices 1 to 40 with NextInvoiceNumber 41 pass; NextInvoiceNumber 40 fails on invoice
        // 40.
        const double next = company->Field(0).toDouble();
        auto numbers = m_sample->OpenRecordset(QStringLiteral("SELECT InvoiceNumber FROM Invoices"), dbOpenSnapshot);
        QSet<double> seen;
        for (; !numbers->Eof(); numbers->MoveNext()) {
            const double n = numbers->Field(0).toDouble();
            QVERIFY2(n < next, qPrintable(QString::number(n)));
            QVERIFY2(!seen.contains(n), "invoice number used twice");
            seen.insert(n);
        }
    }

    // Every reference between rows leads somewhere, so no window meets a dangling id.
    void referencesResolve()
    {
        // Each query counts rows whose id finds no row in the table it refers to, and it must
        // count none. On failure, the query itself is the message.
        const char* const orphans[] = {
            "SELECT COUNT(*) FROM Invoices WHERE CustomerId NOT IN (SELECT CustomerId FROM Customers)",
            "SELECT COUNT(*) FROM [Invoice Details] WHERE InvoiceId NOT IN (SELECT InvoiceId FROM Invoices)",
            "SELECT COUNT(*) FROM Customers WHERE BillingAddressId NOT IN (SELECT AddressID FROM Addresses)",
            "SELECT COUNT(*) FROM Customers WHERE ShippingAddressId IS NOT NULL "
            "AND ShippingAddressId NOT IN (SELECT AddressID FROM Addresses)",
            "SELECT COUNT(*) FROM Customers WHERE Ptermid NOT IN (SELECT PtermId FROM PaymentTerms)",
            "SELECT COUNT(*) FROM [Company Details] WHERE AddressId NOT IN (SELECT AddressID FROM Addresses)",
        };
        for (const char* sql : orphans)
            QVERIFY2(count(*m_sample, QString::fromLatin1(sql)) == 0, sql);
    }

    // Editors refuse text longer than a column's declared size, so the sample must fit it.
    void textsFitColumnSizes()
    {
        // Lists each table with the text columns whose declared size is checked. Table names carry
        // no brackets here, since FieldSize takes the bare name and the query adds them.
        const QList<QPair<QString, QStringList>> columns = {
            {QStringLiteral("Addresses"),
             {"contactname", "AddressLine1", "AddressLine2", "city", "state", "postcode", "country", "phonenumber",
              "faxnumber", "email"}},
            {QStringLiteral("Customers"), {"CustomerRef", "CustomerName"}},
            {QStringLiteral("Products"), {"ProductRef", "ProductName"}},
            {QStringLiteral("Invoice Details"), {"InvoiceLine"}},
            {QStringLiteral("Payments"), {"PaymentText", "CreditCardNumber", "CardHoldersName"}},
            {QStringLiteral("Company Details"),
             {"CompanyName", "CompanyNumber", "InvoiceMsgLine1", "InvoiceMsgLine2", "InvoiceMsgLine3",
              "StatementMsgLine1", "StatementMsgLine2", "StatementMsgLine3"}},
        };
        for (const auto& [table, names] : columns) {
            for (const QString& column : names) {
                const int size = m_sample->FieldSize(table, column);
                // A positive size is required, so a column reporting zero cannot pass just because
                // all its texts are empty or null.
                QVERIFY(size > 0);
                const long longest = count(
                    *m_sample, QStringLiteral("SELECT COALESCE(MAX(LENGTH(%1)), 0) FROM [%2]").arg(column, table));
                QVERIFY2(longest <= size, qPrintable(table + QLatin1Char('.') + column));
            }
        }
    }

    void cleanupTestCase()
    {
        // The databases are released before the workspace they were opened through.
        m_template.reset();
        m_sample.reset();
        m_ws.reset();
    }
};

TAVREL_TEST(TestSampleData)
#include "tst_sampledata.moc"
