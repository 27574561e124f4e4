// The report window as a user works it: the catalogue and its stored choices, the two
// states, the period asked on OK, re-sorting, one customer, export, Exit and the settings.
#include "ReportsTestSupport.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "printing/FrmPrint.h"
#include "printing/PdfTestSupport.h"
#include "printing/PreviewView.h"
#include "platform/DialogService.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmReports.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include "reports/ReportTextView.h"
#include <QtTest>
#include <memory>

namespace {
// Finds a descendant by object name; a miss logs the name before returning null, so the failing
// lookup is named in the output.
template <typename T> T* child(FrmReports& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qWarning("no %s", name);
    return c;
}

QAction* action(FrmReports& w, const char* name) { return child<QAction>(w, name); }
// The report catalogue; in these tests row 0 opens invoices, row 1 payments and row 2 the
// statement wizard.
QListWidget* catalogue(FrmReports& w) { return child<QListWidget>(w, "CboReports"); }
QComboBox* sortList(FrmReports& w) { return child<QComboBox>(w, "CboSrt"); }
ReportTextView* text(FrmReports& w) { return child<ReportTextView>(w, "TxtReport"); }

// setCurrentIndex doesn't emit activated, which Qt sends only for a user's pick, so it is emitted
// here to run the window's re-sort as a pick would.
void sortBy(FrmReports& w, int index)
{
    sortList(w)->setCurrentIndex(index);
    emit sortList(w)->activated(index);
}

QString setting(const QString& section, const char* key)
{
    // A missing key reads as "unset", so it isn't confused with an empty value.
    return SettingsStore::GetSetting(section, QString::fromLatin1(key), QStringLiteral("unset"));
}

// The first invoice numbers of the shown report, in order.
QStringList shownInvoices(FrmReports& w)
{
    // Keeps the trimmed text of columns 3 to 14 when it has four characters and is a number above
    // 1000; lines with anything else there give nothing.
    QStringList numbers;
    for (const QString& line : text(w)->toPlainText().split(QLatin1Char('\n'))) {
        const QString first = line.mid(3, 12).trimmed();
        if (first.size() == 4 && first.toInt() > 1000)
            numbers << first;
    }
    return numbers;
}
}

// Each test opens a new company, deletes the report settings sections and records message boxes;
// the window's hooks (askDateRange, pickCustomer, askExport, openInEditor, statements) are set to
// lambdas, so no dialog waits for input.
class TestReportWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Records what the window shows; tests read shown, prompts() and last().
    std::unique_ptr<ScopedScriptedMessages> msgs;
    ReportsTest::Company company;
    // Counts calls of askDateRange; init sets it back to 0.
    int periodsAsked = 0;

    // A window whose period dialog answers with `from`..`to` (empty: no range), or is
    // cancelled when `accept` is false.
    std::unique_ptr<FrmReports> window(bool accept = true, const QString& from = QString(), const QString& to = QString())
    {
        auto w = std::make_unique<FrmReports>();
        // A fixed day makes titles predictable: the invoice preview is titled "Invoices
        // 2026-05-01".
        w->today = QDate(2026, 5, 1);
        // An accepted answer writes the period into FrmDateRange's static DateFrom and DateTo; a
        // refusal leaves them as they were.
        w->askDateRange = [this, accept, from, to](FrmReports&) {
            ++periodsAsked;
            if (accept) {
                FrmDateRange::DateFrom = from;
                FrmDateRange::DateTo = to;
            }
            return accept;
        };
        w->show();
        return w;
    }

    void checkState(FrmReports& w, bool shown)
    {
        // The catalogue frame is visible while choosing and the report text while a report is
        // shown; the report commands are enabled only in the second state.
        QCOMPARE(child<QWidget>(w, "FraReports")->isVisible(), !shown);
        QCOMPARE(text(w)->isVisible(), shown);
        QCOMPARE(action(w, "CboSrt")->isVisible(), shown);
        for (const char* name : {"mnuPrint", "mnuPreview", "mnuNotepad", "mnuSelectCustomer", "mnuExport", "PRINT", "CUSTOMER"})
            QVERIFY2(action(w, name)->isEnabled() == shown, name);
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        company = ReportsTest::fill();
        CompanyDetails.CompanyName = QStringLiteral("Test Company");
        CompanyDetails.TaxHeading = QStringLiteral("GST");
        // Settings carry over from test to test, so these sections are deleted to give every test
        // a first run.
        for (const char* s : {"REPORTS", "RPT0", "RPT1", "RPT2", "EXPORT"}) {
            if (SettingsStore::HasSection(QString::fromLatin1(s)))
                SettingsStore::DeleteSetting(QString::fromLatin1(s));
        }
        periodsAsked = 0;
    }
    void cleanup()
    {
        // The database is closed before the directory holding it is removed.
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void firstRunOpensOnPayments()
    {
        auto w = window();
        // With nothing stored, the payment wizard opens with six sort choices and payment date
        // ascending.
        QCOMPARE(catalogue(*w)->currentItem()->text(), QStringLiteral("Payment Wizard"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Payment Wizard"));
        QCOMPARE(sortList(*w)->count(), 6);
        QCOMPARE(sortList(*w)->currentText(), QStringLiteral("Payment Date (Ascending)"));
        QCOMPARE(w->SortOrder, QStringLiteral("PaymentDate ASC"));
        QVERIFY(!child<QCheckBox>(*w, "ChkOpenItems")->isEnabled());
        checkState(*w, false);
    }

    void storedChoices_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sortShown");
        // A stored type of 2 opens the invoice wizard, and the sort stored under RPT0 is shown.
        QTest::newRow("statements open on invoices") << "2" << "InvoiceDate DESC" << "Invoice Wizard" << "Invoice Date (Decending)";
        // A type that isn't a number also opens invoices, and the stored sort still applies.
        QTest::newRow("garbage type") << "drop table" << "CustomerRef DESC" << "Invoice Wizard" << "Customer Ref (Decending)";
        // An unknown stored sort shows the first choice, invoice date ascending.
        QTest::newRow("garbage sort") << "0" << "1; DELETE FROM Invoices" << "Invoice Wizard" << "Invoice Date (Ascending)";
        QTest::newRow("payments") << "1" << "InvoiceNumber ASC" << "Payment Wizard" << "Invoice Number (Ascending)";
    }
    void storedChoices()
    {
        QFETCH(QString, type);
        QFETCH(QString, sort);
        QFETCH(QString, entry);
        QFETCH(QString, sortShown);
        SettingsStore::SaveSetting(QStringLiteral("REPORTS"), QStringLiteral("ReportType"), type);
        // Stored under RPT1 for payments and RPT0 otherwise, the section the expected entry reads.
        SettingsStore::SaveSetting(entry == QLatin1String("Payment Wizard") ? QStringLiteral("RPT1") : QStringLiteral("RPT0"),
                                   QStringLiteral("SortOrder"), sort);
        auto w = window();
        QCOMPARE(catalogue(*w)->currentItem()->text(), entry);
        QCOMPARE(sortList(*w)->currentText(), sortShown);
        // Whatever was stored, the report runs.
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        // Empty dates from the period hook give no range, so all three fixture invoices are
        // listed.
        QCOMPARE(shownInvoices(*w).size(), 3);
    }

    // OK asks for the period, spools, shows the file as written; the first run's sort is
    // stored as the box shows it.
    void okShowsTheReport()
    {
        {
            // Dates go in as "01-Mar-26" and show in the title as 3/1/26.
            auto w = window(true, QStringLiteral("01-Mar-26"), QStringLiteral("31-Mar-26"));
            QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
            QCOMPARE(periodsAsked, 1);
            checkState(*w, true);
            QCOMPARE(w->windowTitle(), QStringLiteral("Payments From: 3/1/26 To: 3/31/26"));
            QVERIFY(w->ReportFile.endsWith(QStringLiteral("/payments.txt")));
            // The view holds the spooled file as written, its CR LF ends read as LF.
            QCOMPARE(text(*w)->toPlainText().toUtf8(), ReportsTest::readAll(w->ReportFile).replace("\r\n", "\n"));
            QCOMPARE(shownInvoices(*w), QStringList{"1001"});
            w->close();
        }
        // The sort and type in use are stored once the window is closed.
        QCOMPARE(setting(QStringLiteral("RPT1"), "SortOrder"), QStringLiteral("PaymentDate ASC"));
        QCOMPARE(setting(QStringLiteral("REPORTS"), "ReportType"), QStringLiteral("1"));
    }

    // The rows come in the order the sort box shows, on a first run and when an earlier
    // run stored the first column's order ("1"); that order is what is stored.
    void sortedAsTheBoxShows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("invoices");
        QTest::addColumn<QString>("kept");
        // 1004, dated 1 February, comes before the March invoices by invoice date.
        const QStringList byInvoiceDate = {"1004", "1001", "1002", "1003"};
        // An invoice without payments has no payment date and comes first.
        const QStringList byPaymentDate = {"1002", "1004", "1001", "1003"};
        QTest::newRow("invoices, first run") << "0" << "" << "Invoice Date (Ascending)" << byInvoiceDate << "InvoiceDate ASC";
        QTest::newRow("invoices, 1 stored") << "0" << "1" << "Invoice Date (Ascending)" << byInvoiceDate << "InvoiceDate ASC";
        QTest::newRow("payments, first run") << "1" << "" << "Payment Date (Ascending)" << byPaymentDate << "PaymentDate ASC";
        QTest::newRow("payments, 1 stored") << "1" << "1" << "Payment Date (Ascending)" << byPaymentDate << "PaymentDate ASC";
    }
    void sortedAsTheBoxShows()
    {
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QStringList, invoices);
        QFETCH(QString, kept);
        // Entered late, paid early: by id and by customer it comes last.
        const qlonglong late = ReportsTest::addInvoice(company.beta, 1004, QStringLiteral("2026-02-01"), 1, 0, 1, 1);
        ReportsTest::addPayment(late, QStringLiteral("2026-02-02"), 1, QStringLiteral("early"));
        SettingsStore::SaveSetting(QStringLiteral("REPORTS"), QStringLiteral("ReportType"), type);
        if (!stored.isEmpty())
            SettingsStore::SaveSetting(QStringLiteral("RPT") + type, QStringLiteral("SortOrder"), stored);
        {
            auto w = window();
            QCOMPARE(sortList(*w)->currentText(), shown);
            QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
            QCOMPARE(shownInvoices(*w), invoices);
            w->close();
        }
        // A stored "1" is replaced by the order the box shows.
        QCOMPARE(setting(QStringLiteral("RPT") + type, "SortOrder"), kept);
    }

    // The shown report goes to the print preview in pages within the company margins, and
    // from there to a PDF named after it.
    void previewAndPdf()
    {
        auto w = window();
        // Row 0, the invoice report.
        catalogue(*w)->setCurrentRow(0);
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        ScriptedDialogs dialogs;
        const QString pdf = dir->filePath(QStringLiteral("report.pdf"));
        // The save dialog answers with this path.
        dialogs.answers << pdf;
        QString title;
        // The second lambda opens the preview; the first checks the FrmPrint it opens and saves a
        // PDF from it.
        QVERIFY(ModalDriver::onModal<FrmPrint>(
            [&](FrmPrint& p) {
                title = p.document().title;
                // The three invoices fit on one page.
                QCOMPARE(p.view()->pageCount(), 1);
                QVERIFY(p.PdfSaveAs());
            },
            [&] { action(*w, "mnuPreview")->trigger(); }));
        // The title is the report name and the window's day, and the save dialog proposes it with
        // ".pdf".
        QCOMPARE(title, QStringLiteral("Invoices 2026-05-01"));
        QCOMPARE(dialogs.requests.first().proposedName, QStringLiteral("Invoices 2026-05-01.pdf"));
        const QString printed = PrintTest::pdfText(pdf);
        for (const QString& number : {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")})
            QVERIFY2(printed.contains(number), qPrintable(printed));
        // No message box appeared on the way.
        QVERIFY(msgs->shown.isEmpty());
    }

    void cancelledPeriodSpoolsNothing()
    {
        // A refused period leaves the window choosing and names no report file.
        auto w = window(false);
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        checkState(*w, false);
        QVERIFY(w->ReportFile.isEmpty());
    }

    void resortWithoutAskingAgain()
    {
        auto w = window();
        catalogue(*w)->setCurrentRow(0);
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        QCOMPARE(shownInvoices(*w), (QStringList{"1001", "1002", "1003"}));
        sortBy(*w, 4);   // invoice number, descending
        QCOMPARE(shownInvoices(*w), (QStringList{"1003", "1002", "1001"}));
        QCOMPARE(w->SortOrder, QStringLiteral("InvoiceNumber DESC"));
        // Re-sorting reruns the report without asking the period again.
        QCOMPARE(periodsAsked, 1);
    }

    // Open items are remembered per report and leave out what is paid to the cent.
    void openItemsOnly()
    {
        {
            auto w = window();
            catalogue(*w)->setCurrentRow(0);
            // Clicked at (6,6) near the top-left of the box, not at its centre.
            QTest::mouseClick(child<QCheckBox>(*w, "ChkOpenItems"), Qt::LeftButton, {}, QPoint(6, 6));
            QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
            // 1001 drops out as paid.
            QCOMPARE(shownInvoices(*w), (QStringList{"1002", "1003"}));
            w->close();
        }
        // The choice is kept under RPT0 only; RPT1 has no such key.
        QCOMPARE(setting(QStringLiteral("RPT0"), "OpenItems"), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("RPT1"), "OpenItems"), QStringLiteral("unset"));
        auto w = window();
        // Row 0, the last report used, opens checked; the payment report shows its own unchecked
        // state.
        QCOMPARE(catalogue(*w)->currentRow(), 0);
        QVERIFY(child<QCheckBox>(*w, "ChkOpenItems")->isChecked());
        catalogue(*w)->setCurrentRow(1);
        QVERIFY(!child<QCheckBox>(*w, "ChkOpenItems")->isChecked());
    }

    void selectACustomer_data()
    {
        QTest::addColumn<bool>("pickAcme");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("invoices");
        QTest::newRow("one customer") << true << "Invoices - Acme Ltd" << QStringList{"1001", "1003"};
        QTest::newRow("pick cancelled") << false << "Invoices" << QStringList{"1001", "1002", "1003"};
    }
    void selectACustomer()
    {
        QFETCH(bool, pickAcme);
        QFETCH(QString, caption);
        QFETCH(QStringList, invoices);
        auto w = window();
        catalogue(*w)->setCurrentRow(0);
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        // A customer chosen earlier, which neither outcome keeps.
        w->SelectedCustomerId = company.beta;   // an earlier choice
        const qlonglong acme = company.acme;
        // In the "pick cancelled" row the pick returns -99 and the report lists every customer.
        w->pickCustomer = [&] { return pickAcme ? long(acme) : -99L; };
        action(*w, "CUSTOMER")->trigger();
        // Choosing a customer asks for the period again, whether or not one was picked.
        QCOMPARE(periodsAsked, 2);
        QCOMPARE(w->windowTitle(), caption);
        QCOMPARE(shownInvoices(*w), invoices);
    }

    void exitGoesBackThenCloses()
    {
        auto w = window();
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        action(*w, "mnuExit")->trigger();
        checkState(*w, false);
        // The first Exit goes back to the catalogue with the text cleared; the second closes the
        // window.
        QCOMPARE(w->windowTitle(), QStringLiteral("Payment Wizard"));
        QVERIFY(text(*w)->toPlainText().isEmpty());
        action(*w, "mnuExit")->trigger();
        QVERIFY(!w->isVisible());
    }

    void statementWizardOpensTheStatementDialog()
    {
        auto w = window();
        int opened = 0;
        w->statements = [&] { ++opened; };
        catalogue(*w)->setCurrentRow(2);
        QVERIFY(!child<QCheckBox>(*w, "ChkOpenItems")->isEnabled());
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        QCOMPARE(opened, 1);
        // The statement wizard opens its dialog without asking a period or leaving the choosing
        // state.
        QCOMPARE(periodsAsked, 0);
        checkState(*w, false);
    }

    void exportConfirmsTheAbsolutePath_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("exported") << true;
        QTest::newRow("abandoned") << false;
    }
    void exportConfirmsTheAbsolutePath()
    {
        QFETCH(bool, chosen);
        auto w = window();
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        const QString path = dir->filePath(QStringLiteral("out.csv"));
        // Fills in the path, a ";" separator and the header flag; the return value says whether
        // the export goes ahead.
        w->askExport = [&](QString& p, QString& s, bool& h) {
            p = path;
            s = QStringLiteral(";");
            h = true;
            return chosen;
        };
        msgs->clear();
        action(*w, "mnuExport")->trigger();
        if (chosen) {
            // The message puts a lone CR between its two sentences and names the full path.
            QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Data export complete.\r") + path + QStringLiteral(" created successfully.")});
            // A header row split by ";" and ended by CR LF.
            QVERIFY(ReportsTest::readAll(path).startsWith("INVOICE NO;CUST REF;PAY DATE;PAY AMOUNT;TEXT\r\n"));
        } else {
            QVERIFY(msgs->shown.isEmpty());
            // Abandoning shows no message and writes no file.
            QVERIFY(!QFileInfo::exists(path));
        }
    }

    void editorThatCannotStart()
    {
        auto w = window();
        QTest::mouseClick(child<QWidget>(*w, "CmdOk"), Qt::LeftButton);
        QString opened;
        // Returns false, as a launch that fails would; the path handed in must be the report file.
        w->openInEditor = [&](const QString& f) {
            opened = f;
            return false;
        };
        msgs->clear();
        action(*w, "mnuNotepad")->trigger();
        QCOMPARE(opened, w->ReportFile);
        // The message shown includes the text that the editor could not be opened.
        QVERIFY(msgs->last().prompt.contains(QStringLiteral(" can't open notepad for the following reason : ")));
    }
};

TAVREL_TEST(TestReportWindow)
#include "tst_reportwindow.moc"
