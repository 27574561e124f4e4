// The company details window driven as a user: filling, checks, storing, closing.
#include "MasterdataTestSupport.h"
#include "common/TestRegistry.h"
#include "masterdata/Address.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/FrmOptions.h"
#include "masterdata/FrmPick.h"
#include "database/company/CompanyBackups.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace MasterdataTest;

namespace {
// Finds a line edit by object name. If it is missing, qFatal ends the whole run, so a renamed
// control stops the tests at once.
QLineEdit* box(QWidget& w, const char* name)
{
    auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!e)
        qFatal("no box %s", name);
    return e;
}

// Selecting everything first makes the new text replace the old. Empty text is entered as a Delete
// key press on the selection, so clearing goes through a key event.
void type(QWidget& w, const char* name, const QString& text)
{
    QLineEdit* e = box(w, name);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        e->insert(text);   // as typed or pasted: the length limit applies
}

// Looks for any QAbstractButton, so check boxes such as ChkPrintBoxes can be clicked too. A
// missing button ends the run, as in box().
void click(QWidget& w, const char* name)
{
    auto* b = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Reads one column from the Company Details table, which needs brackets because of the space in
// its name. The column name is pasted into the SQL, so callers pass fixed names.
QString dbText(const char* column)
{
    return value(QStringLiteral("SELECT %1 FROM [Company Details]").arg(QString::fromLatin1(column))).toString();
}
}

// init() clears the settings and opens a fresh company in a temporary folder for each test, and
// cleanup() closes it. Each test builds its own FrmOptions and checks the boxes, the database, the
// settings and the scripted messages.
class TestFrmOptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

    // Waits until the window is really active, because the checks that run when focus leaves a box
    // need a window that receives focus.
    void showActive(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

private slots:
    // Settings are cleared before the company opens, so defaults such as the top margin of 0.5
    // show in every test.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        clearSettings();
        openCompany(*dir);
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Some boxes come from database columns and others from settings sections, so both are filled
    // before the window is built.
    void fieldsComeFromTheCompanyAndTheSettings()
    {
        CompanyDb->Execute(QStringLiteral("UPDATE Addresses SET AddressLine1 = ?, city = ?, contactname = ? "
                                          "WHERE AddressID = 1"),
                           {QStringLiteral("1 Dock St"), QStringLiteral("Cobh"), QStringLiteral("Mary")});
        CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?, SalesTaxRate = ?, "
                                          "NextInvoiceNumber = ?, StatementMsgLine3 = ?"),
                           {QStringLiteral("Tom's \"Tools\""), 12.5, 77.0, QStringLiteral("Bye")});
        SettingsStore::SaveSetting(QStringLiteral("REPORTS"), QStringLiteral("LeftMargin"), QStringLiteral("1.5"));
        SettingsStore::SaveSetting(QStringLiteral("REPORTS"), QStringLiteral("PrintLogo"), QStringLiteral("1"));
        FrmOptions w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Company Data"));
        QCOMPARE(box(w, "txtCompanyName")->text(), QStringLiteral("Tom's \"Tools\""));
        QCOMPARE(box(w, "TxtTaxRate")->text(), QStringLiteral("12.5"));
        QCOMPARE(box(w, "TxtNextInvoiceNumber")->text(), QStringLiteral("77"));
        QCOMPARE(box(w, "TxtStatementMsgLine3")->text(), QStringLiteral("Bye"));
        // Values with no setting show their defaults: "INVOICE", "GST", a top margin of 0.5 and
        // Print boxes ticked.
        QCOMPARE(box(w, "TxtInvoiceTitle")->text(), QStringLiteral("INVOICE"));
        QCOMPARE(box(w, "TxtTaxName")->text(), QStringLiteral("GST"));
        QCOMPARE(box(w, "TxtLeftMargin")->text(), QStringLiteral("1.5"));
        QCOMPARE(box(w, "TxtTopMargin")->text(), QStringLiteral("0.5"));
        QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("ChkPrintLogo"))->isChecked());
        QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("ChkPrintBoxes"))->isChecked());
        // Each filled part of the address ends with "\r"; here those parts are the first line and
        // the city.
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LblBillingAddress"))->text(), QStringLiteral("1 Dock St\rCobh\r"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LblBillingContact"))->text(), QStringLiteral("Mary\r"));
        QCOMPARE(w.findChild<QTabWidget*>()->currentIndex(), 0);
        box(w, "TxtTaxName")->selectAll();
        box(w, "TxtTaxName")->insert(QStringLiteral("SALES TAX"));   // typed or pasted: cut at the limit
        // The tax name box takes 4 characters, so "SALES TAX" is cut to "SALE".
        QCOMPARE(box(w, "TxtTaxName")->text(), QStringLiteral("SALE"));
        QVERIFY(msgs->shown.isEmpty());

        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS")) {
            auto* tabs = w.findChild<QTabWidget*>();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmOptions%1.png").arg(i));
            }
        }
    }

    // Each row gives the text put into the bottom margin box, the text the box then holds, and
    // whether the range message appears. For example, "12" becomes "10", and "-1", "x" and ""
    // become "0"; both 7.5 and 10 pass silently.
    void marginChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("message");
        QTest::newRow("above 10") << "12" << "10" << true;
        QTest::newRow("emptied") << "" << "0" << true;
        QTest::newRow("not a number") << "x" << "0" << true;
        QTest::newRow("negative") << "-1" << "0" << true;
        QTest::newRow("inside") << "7.5" << "7.5" << false;
        QTest::newRow("upper edge") << "10" << "10" << false;
    }

    void marginChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, message);
        FrmOptions w;
        w.show();
        // Selects the tab at index 4 so the box is visible.
        w.findChild<QTabWidget*>()->setCurrentIndex(4);
        QLineEdit* e = box(w, "TxtBottomMargin");
        e->setText(typed);   // one change, as a paste makes it
        QCOMPARE(e->text(), shown);
        QCOMPARE(msgs->prompts(), message ? QStringList{QStringLiteral("Value must be between 0 and 10")}
                                          : QStringList{});
    }

    // The rate is checked when focus leaves its box, not when OK is pressed.
    void taxRateIsCheckedWhenLeft()
    {
        const double before = CompanyDetails.SalesTaxRate;
        FrmOptions w;
        showActive(w);
        auto* tabs = w.findChild<QTabWidget*>();
        // Index 3 is the tab holding TxtTaxRate, as in discardedRateAndAddressAreTakenBack.
        tabs->setCurrentIndex(3);
        type(w, "TxtTaxRate", QStringLiteral("150"));
        tabs->setCurrentIndex(0);
        // Focus moves with a Tab reason to a box on another tab, and processEvents lets the check
        // on leaving the rate box run.
        box(w, "txtCompanyName")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Percentage value cannot exceed %100")});
        // After the refusal, the rate tab is selected again, focus is back in the rate box, and
        // the shared SalesTaxRate keeps its old value.
        QCOMPARE(tabs->currentIndex(), 3);
        QCOMPARE(QApplication::focusWidget(), box(w, "TxtTaxRate"));
        QCOMPARE(CompanyDetails.SalesTaxRate, before);

        msgs->clear();
        type(w, "TxtTaxRate", QStringLiteral("17.5"));
        box(w, "TxtTaxName")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(msgs->shown.isEmpty());
        QCOMPARE(CompanyDetails.SalesTaxRate, 17.5);   // taken at once, before any OK
    }

    // The backup folder: Browse fills the box, OK keeps the choice (emptied: the data folder
    // again); a folder that cannot be written is refused on its tab and nothing is stored.
    void backupFolder_data()
    {
        QTest::addColumn<QString>("chosen");   // relative to the test's folder; "" empties the box
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a folder") << "usb" << true;
        QTest::newRow("emptied") << "" << true;
        QTest::newRow("a file, not a folder") << "file.txt" << false;
        QTest::newRow("missing") << "gone" << false;
    }

    // Creates a usb folder, a previous choice named "before", and a file, so each row can point at
    // a folder, a file or a path that does not exist.
    void backupFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("usb")) && QDir(dir->path()).mkpath(QStringLiteral("before")));
        Fixtures::writeFile(*dir, QStringLiteral("file.txt"), "x");
        // Setting a previous choice shows that a refusal keeps it.
        CompanyBackups::setChosenRoot(dir->filePath(QStringLiteral("before")));
        FrmOptions w;
        showActive(w);
        auto* tabs = w.findChild<QTabWidget*>();
        QCOMPARE(box(w, "TxtBackupFolder")->text(), dir->filePath(QStringLiteral("before")));
        QCOMPARE(box(w, "TxtBackupFolder")->accessibleName(), QStringLiteral("Backup Folder:"));
        const QString path = chosen.isEmpty() ? QString() : dir->filePath(chosen);
        tabs->setCurrentWidget(box(w, "TxtBackupFolder")->parentWidget());
        if (chosen.isEmpty()) {
            type(w, "TxtBackupFolder", QString());
        } else {
            // The scripted dialog answers Browse with the path. Its one request must start in the
            // folder currently held by the box.
            ScriptedDialogs dialogs;
            dialogs.answers.enqueue(path);
            click(w, "CmdBackupFolder");
            QCOMPARE(dialogs.requests.size(), 1);
            QCOMPARE(dialogs.requests.at(0).folder, dir->filePath(QStringLiteral("before")));
            QCOMPARE(box(w, "TxtBackupFolder")->text(), path);
        }
        // OK is pressed from the first tab so the test can see that a refusal moves back to the
        // folder tab.
        tabs->setCurrentIndex(0);
        click(w, "CmdOk");
        QCOMPARE(w.isVisible(), !accepted);
        if (accepted) {
            QVERIFY(msgs->shown.isEmpty());
            QCOMPARE(CompanyBackups::chosenRoot(), path);
            // An emptied choice makes rootFolder fall back to defaultRoot().
            QCOMPARE(CompanyBackups::rootFolder(), chosen.isEmpty() ? CompanyBackups::defaultRoot() : path);
        } else {
            QCOMPARE(msgs->shown.size(), 1);
            QVERIFY(msgs->last().prompt.startsWith(QStringLiteral("Backups cannot be written to %1.").arg(path)));
            QCOMPARE(tabs->currentWidget(), box(w, "TxtBackupFolder")->parentWidget());
            QCOMPARE(CompanyBackups::chosenRoot(), dir->filePath(QStringLiteral("before")));
        }
        // Clears the stored choice so no later test starts with it.
        CompanyBackups::setChosenRoot(QString());
    }

    void okStoresEverything()
    {
        FrmOptions w;
        w.show();
        type(w, "txtCompanyName", QStringLiteral("O'Neil \"Best\" Ltd"));
        type(w, "TxtInvoiceTitle", QStringLiteral("TAX INVOICE"));
        type(w, "TxtNextInvoiceNumber", QStringLiteral("500"));
        type(w, "TxtInvoiceMsgLine2", QStringLiteral("Thanks, it's appreciated"));
        type(w, "TxtStatementMsgLine1", QStringLiteral("Statement"));
        type(w, "TxtTaxName", QStringLiteral("VAT"));
        type(w, "TxtRightMargin", QStringLiteral("2.5"));
        // Print boxes is ticked by default, so one click stores "0".
        click(w, "ChkPrintBoxes");
        click(w, "CmdOk");
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(msgs->shown.isEmpty());
        QCOMPARE(dbText("CompanyName"), QStringLiteral("O'Neil \"Best\" Ltd"));
        QCOMPARE(value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), 500.0);
        QCOMPARE(dbText("InvoiceMsgLine2"), QStringLiteral("Thanks, it's appreciated"));
        QCOMPARE(dbText("StatementMsgLine1"), QStringLiteral("Statement"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("INVOICES"), QStringLiteral("InvoiceTitle")),
                 QStringLiteral("TAX INVOICE"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("SETTINGS"), QStringLiteral("TaxHeading")),
                 QStringLiteral("VAT"));
        QCOMPARE(SettingsStore::GetNumber(QStringLiteral("REPORTS"), QStringLiteral("RightMargin"), -1), 2.5);
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("REPORTS"), QStringLiteral("PrintBoxes")),
                 QStringLiteral("0"));
    }

    // The three values are longer or more precise than their boxes accept when typed. OK with the
    // boxes untouched must leave each value exactly as stored.
    void storedValuesLongerThanTheTypingLimitSurviveOk_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("tax rate") << "SalesTaxRate" << QVariant(8.3333333);
        QTest::newRow("next invoice number") << "NextInvoiceNumber" << QVariant(1234567.0);
        QTest::newRow("logo path") << "LogoPath"
                                   << QVariant(QStringLiteral("/srv/shared/") + QString(130, QLatin1Char('l'))
                                               + QStringLiteral(".bmp"));
    }

    void storedValuesLongerThanTheTypingLimitSurviveOk()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        // Only the text row is skipped on a server; the two number rows still run.
        if (Fixtures::onServer() && stored.typeId() == QMetaType::QString)
            QSKIP("A server keeps no text longer than its column, so no company there holds one.");
        CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET %1 = ?").arg(column), {stored});
        FrmOptions w;
        w.show();
        click(w, "CmdOk");
        QVERIFY(!w.isVisible());
        QVERIFY(msgs->shown.isEmpty());
        QCOMPARE(value(QStringLiteral("SELECT %1 FROM [Company Details]").arg(column)), stored);
    }

    // A stored value of 0 marks a refused entry: 3e9 is beyond 2,147,483,647, while "12,345" is
    // accepted as 12345.
    void nextInvoiceNumberMustBeWhole_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");   // 0: refused, the stored number stays
        QTest::newRow("negative") << "-3" << 0.0;
        QTest::newRow("fraction") << "1.5" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("beyond an invoice number") << "3e9" << 0.0;
        QTest::newRow("one") << "1" << 1.0;
        QTest::newRow("grouped") << "12,345" << 12345.0;
    }

    void nextInvoiceNumberMustBeWhole()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        const auto next = [] { return value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(); };
        const double before = next();
        FrmOptions w;
        w.show();
        type(w, "txtCompanyName", QStringLiteral("Renamed"));
        type(w, "TxtNextInvoiceNumber", typed);
        // Focus leaves the number box before OK, as a user tabbing on would do.
        box(w, "txtCompanyName")->setFocus();
        click(w, "CmdOk");
        if (stored == 0) {
            QCOMPARE(msgs->prompts(),
                     QStringList{QStringLiteral("The next invoice number must be a whole number from 1 to 2,147,483,647")});
            QVERIFY(w.isVisible());
            // A refused number selects tab 1 and puts focus in the box. Neither the number nor the
            // renamed company is written, and the shared NextInvoiceNumber is unchanged.
            QCOMPARE(w.findChild<QTabWidget*>()->currentIndex(), 1);
            QCOMPARE(w.focusWidget(), box(w, "TxtNextInvoiceNumber"));
            QCOMPARE(next(), before);
            QVERIFY(dbText("CompanyName") != QLatin1String("Renamed"));
            QCOMPARE(CompanyDetails.NextInvoiceNumber, before);
            w.hide();
        } else {
            QVERIFY(msgs->shown.isEmpty());
            QVERIFY(!w.isVisible());
            QCOMPARE(next(), stored);
        }
    }

    // Leaving the rate field and the address window put their values in effect at once;
    // answering No to saving takes them back.
    void discardedRateAndAddressAreTakenBack_data()
    {
        QTest::addColumn<bool>("address");
        QTest::newRow("tax rate") << false;
        QTest::newRow("address") << true;
    }

    void discardedRateAndAddressAreTakenBack()
    {
        QFETCH(bool, address);
        // The company has no address yet: the address window makes a new one.
        CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET AddressId = 0, SalesTaxRate = 12.5"));
        FrmOptions w;
        showActive(w);
        if (address) {
            // The zero timer fires once the address dialog's modal loop is running; it types a
            // city and presses the dialog's OK.
            QTimer::singleShot(0, &w, [] {
                auto* a = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!a)
                    return;
                a->findChild<QLineEdit*>(QStringLiteral("txtCity"))->setText(QStringLiteral("Cobh"));
                a->findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
            });
            click(w, "CmdBilladdress");
            // Closing the address window gives the company a new address id at once.
            QVERIFY(CompanyDetails.AddressId > 0);
        } else {
            w.findChild<QTabWidget*>()->setCurrentIndex(3);
            type(w, "TxtTaxRate", QStringLiteral("33"));
            box(w, "TxtTaxName")->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QCOMPARE(CompanyDetails.SalesTaxRate, 33.0);
        }
        // No to the save question on Cancel must take back both the rate and the address id.
        msgs->answer(Msg::No);
        click(w, "CmdCancel");
        QVERIFY(!w.isVisible());
        QCOMPARE(CompanyDetails.SalesTaxRate, 12.5);
        QCOMPARE(CompanyDetails.AddressId, 0L);
    }

    // An address whose row is gone shows as empty, not as the address read before it.
    void missingAddressShowsEmpty()
    {
        AddressRecord other;
        other.AddressLine1 = QStringLiteral("9 Elsewhere");
        QVERIFY(AddressGet(AddressWrite(other)));
        // Points the company at an address id other than the one just written.
        CompanyDb->Execute(QStringLiteral("UPDATE [Company Details] SET AddressId = 4711"));
        FrmOptions w;
        w.show();
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LblBillingAddress"))->text(), QString());
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("LblBillingContact"))->text(), QString());
    }

    void emptiedNextNumberKeepsTheOldOne()
    {
        FrmOptions w;
        w.show();
        const double before = CompanyDetails.NextInvoiceNumber;
        type(w, "TxtNextInvoiceNumber", QString());
        click(w, "CmdOk");
        QCOMPARE(value(QStringLiteral("SELECT NextInvoiceNumber FROM [Company Details]")).toDouble(), before);
    }

    // CmdSetDefault proposes the highest invoice number plus one. The template has no invoices, so
    // the typed 33 stays.
    void nextNumberProposal()
    {
        FrmOptions w;
        w.show();
        type(w, "TxtNextInvoiceNumber", QStringLiteral("33"));
        click(w, "CmdSetDefault");   // the template has no invoices
        QCOMPARE(box(w, "TxtNextInvoiceNumber")->text(), QStringLiteral("33"));
        w.hide();

        // Reopens with the sample company, which does have invoices, to check the proposal.
        CompanyDatabase::closeAll();
        openCompany(*dir, Fixtures::sampleDataPath(), QStringLiteral("sample.tvl"));
        const double highest = value(QStringLiteral("SELECT Max(InvoiceNumber) FROM Invoices")).toDouble();
        QVERIFY(highest > 0);
        FrmOptions sample;
        sample.show();
        click(sample, "CmdSetDefault");
        // The proposal is the highest invoice number plus one, written as a whole number.
        QCOMPARE(box(sample, "TxtNextInvoiceNumber")->text(), QString::number(qlonglong(highest) + 1));
    }

    // Changing the company name marks the form as changed, but a statement line does not, so
    // Cancel asks the save question only for the name. Cancel as the answer keeps the window open.
    void cancelAsksOnlyForFlaggedChanges_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("stored");
        QTest::newRow("name, no") << "txtCompanyName" << int(Msg::No) << true << false << false;
        QTest::newRow("name, cancel") << "txtCompanyName" << int(Msg::Cancel) << true << true << false;
        QTest::newRow("name, yes") << "txtCompanyName" << int(Msg::Yes) << true << false << true;
        QTest::newRow("statement line is not asked for") << "TxtStatementMsgLine1" << int(Msg::Yes) << false << false
                                                         << false;
    }

    void cancelAsksOnlyForFlaggedChanges()
    {
        QFETCH(QString, field);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, stillOpen);
        QFETCH(bool, stored);
        // Maps the box to the database column it is saved into.
        const QString column = field == QLatin1String("txtCompanyName") ? QStringLiteral("CompanyName")
                                                                         : QStringLiteral("StatementMsgLine1");
        const QString before = dbText(column.toLatin1().constData());
        FrmOptions w;
        w.show();
        // The quotes in the text check that saving handles both quote characters.
        type(w, field.toLatin1().constData(), QStringLiteral("Changed 'n' \"quoted\""));
        msgs->answer(answer);
        click(w, "CmdCancel");
        QCOMPARE(msgs->prompts().size(), asked ? 1 : 0);
        QCOMPARE(w.isVisible(), stillOpen);
        QCOMPARE(dbText(column.toLatin1().constData()),
                 stored ? QStringLiteral("Changed 'n' \"quoted\"") : before);
        w.hide();
    }

    void paymentTermsOpensTheTermsList()
    {
        FrmOptions w;
        w.show();
        QString caption;
        // The zero timer fires once the pick list's modal loop is running; it records the caption
        // and closes the list through Unload().
        QTimer::singleShot(0, &w, [&] {
            if (auto* list = qobject_cast<FrmPick*>(QApplication::activeModalWidget())) {
                caption = list->windowTitle();
                list->Unload();
            }
        });
        click(w, "CmdPaymentTerms");
        QCOMPARE(caption, QStringLiteral("Payment Terms Data"));
        QVERIFY(msgs->prompts().isEmpty());
        // Closing the terms list leaves the company window open with no message.
        QVERIFY(w.isVisible());
    }

};

TAVREL_TEST(TestFrmOptions)
#include "tst_frmoptions.moc"
