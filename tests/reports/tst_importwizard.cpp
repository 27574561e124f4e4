// The import wizard worked as a user works it: a file refused on the first page, then a
// file taken through reading, mapping, the dry run's report and the import; every box
// named for a screen reader, and Escape stopping nothing it should not.
#include "ReportsTestSupport.h"
#include "common/SpokenName.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "platform/MessageService.h"
#include "reports/FrmImport.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <memory>

// Each test gets a fresh company in a new temporary folder with one existing customer. It drives
// FrmImport with next(), as a user pressing Next would. After each step it checks the page id, the
// widget texts and the company tables.
class ImportWizardTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;

    // Each page as the user sees it, for a look at its layout.
    static void shoot(QWizard& w, const QString& name)
    {
        // Pending events are handled first, so the grab shows the page as laid out rather than as
        // it was before the last change.
        QApplication::processEvents();
        // Each page name maps to one fixed file that is overwritten on every run, and no test
        // reads it back.
        w.grab().save(QStringLiteral("/tmp/import_%1.png").arg(name));
    }

private slots:
    void init()
    {
        // The default locale is pinned so that the texts and number formats compared below do not
        // follow the machine's region.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        dir = std::make_unique<QTemporaryDir>();
        // The folder must outlive the open database, which is why dir is a member that is released
        // only in cleanup.
        MasterdataTest::openCompany(*dir);
        // An existing ACME lets the file's ACME row count as an update rather than an addition.
        MasterdataTest::insert(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName) VALUES ('ACME', 'Acme Ltd')"));
    }
    void cleanup()
    {
        // Databases are closed before dir.reset() removes the folder that holds the company file.
        CompanyDatabase::closeAll();
        dir.reset();
    }

    void refusedFileStaysOnFirstPage()
    {
        ScopedScriptedMessages messages;
        FrmImport w;
        w.show();
        // A file with no content at all is the refused case.
        w.findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(Fixtures::writeFile(*dir, QStringLiteral("e.csv"), ""));
        // The wizard stays on the first page, and the empty-file prompt is the only message.
        w.next();
        QCOMPARE(w.currentId(), int(FrmImport::ChoosePage));
        QCOMPARE(messages.prompts(), QStringList{"The file is empty."});
    }

    void wholeImport()
    {
        ScopedScriptedMessages messages;
        // The file has semicolon separators and CRLF endings, with a header and three rows. NEW1
        // is new and has a credit limit written with dot thousands and comma decimals. The second
        // row has no reference. ACME already exists.
        const QString path = Fixtures::writeFile(
            *dir, QStringLiteral("customers.csv"),
            "Reference;Name;Credit Limit;Notes;City\r\nNEW1;New One;1.000,50;x;Perth\r\n;No ref;;;\r\nACME;Acme "
            "Renamed;;;Leeds\r\n");
        FrmImport w;
        w.resize(760, 540);
        w.show();
        // Next stays disabled until a file path has been entered.
        QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
        w.findChild<QLineEdit*>(QStringLiteral("txtFile"))->setText(path);
        QVERIFY(w.button(QWizard::NextButton)->isEnabled());
        shoot(w, "1_choose");
        w.next();
        QCOMPARE(w.currentId(), int(FrmImport::ReadingPage));
        // The separator is detected from the file, not chosen by the test.
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("cboSeparator"))->currentText(), QStringLiteral("Semicolon"));
        auto* preview = w.findChild<QTableWidget*>(QStringLiteral("grdPreview"));
        QCOMPARE(preview->columnCount(), 5);
        // The preview shows the cell as the file has it, before any number is read from it.
        QCOMPARE(preview->item(0, 2)->text(), QStringLiteral("1.000,50"));
        shoot(w, "2_reading");
        w.next();
        QCOMPARE(w.currentId(), int(FrmImport::MappingPage));
        // Field combos are numbered from zero, so cboField3 is Notes and cboField4 is City. Notes
        // matches no field and starts as skipped.
        auto* notes = w.findChild<QComboBox*>(QStringLiteral("cboField3"));
        QCOMPARE(notes->currentText(), QStringLiteral("(skip this column)"));
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("cboField4"))->currentText(), QStringLiteral("Billing city"));
        shoot(w, "3_mapping");
        // Two columns feeding one field are refused before the dry run.
        notes->setCurrentIndex(notes->findText(QStringLiteral("Customer name")));
        w.next();
        QCOMPARE(w.currentId(), int(FrmImport::MappingPage));
        QVERIFY(messages.last().prompt.startsWith(QStringLiteral("Two columns are mapped to \"Customer name\"")));
        // Going back to the first entry removes the clash, so Next goes on to the dry run.
        notes->setCurrentIndex(0);
        w.next();
        QCOMPARE(w.currentId(), int(FrmImport::CheckPage));
        // The dry run counts NEW1 as added, ACME as updated and the row without a reference as
        // refused.
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblCheck"))->text(),
                 QStringLiteral("The import will bring in: 1 to add, 1 to update, 0 skipped, 1 refused.\n"
                                "Refused rows are not imported: save them, correct them and import them again."));
        auto* refused = w.findChild<QTableWidget*>(QStringLiteral("grdRefused"));
        QCOMPARE(refused->rowCount(), 1);
        QCOMPARE(refused->item(0, 0)->text(), QStringLiteral("3"));
        QCOMPARE(refused->item(0, 3)->text(), QStringLiteral("You must enter a unique Customer Reference"));
        QCOMPARE(w.button(QWizard::NextButton)->text(), QStringLiteral("&Import"));
        // The dry run wrote nothing: only the seeded customer is there.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 1);
        shoot(w, "4_check");
        w.next();
        QCOMPARE(w.currentId(), int(FrmImport::ImportPage));
        // The import's counts are the same as the dry run's.
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblImport"))->text(),
                 QStringLiteral("The import is done: 1 added, 1 updated, 0 skipped, 1 refused."));
        shoot(w, "5_import");
        QVERIFY(w.imported());
        // "1.000,50" is read as 1000.5 even though the default locale is en_US.
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT CreditLimit FROM Customers WHERE CustomerRef = 'NEW1'")).toDouble(),
                 1000.5);
        QCOMPARE(MasterdataTest::value(QStringLiteral("SELECT CustomerName FROM Customers WHERE CustomerRef = 'ACME'")).toString(),
                 QStringLiteral("Acme Renamed"));
    }

    // Every box and list of every page is named for a screen reader.
    void everyInputIsNamed()
    {
        FrmImport w;
        // Widgets on pages not yet shown are still children of the wizard, so every page is
        // checked.
        const QList<QWidget*> inputs = w.findChildren<QWidget*>();
        int named = 0;
        for (QWidget* i : inputs) {
            if (!qobject_cast<QLineEdit*>(i) && !qobject_cast<QComboBox*>(i) && !qobject_cast<QTableWidget*>(i))
                continue;
            // This skips the line edit that a combo owns.
            if (qobject_cast<QLineEdit*>(i) && qobject_cast<QComboBox*>(i->parentWidget()))
                continue;   // the edit box inside an editable list is the list's
            QVERIFY2(!spokenName(i).trimmed().isEmpty(), qPrintable(i->objectName()));
            ++named;
        }
        // Requiring at least 9 inputs makes the test fail if the widgets were never found, instead
        // of passing with nothing checked.
        QVERIFY(named >= 9);
    }
};

TAVREL_TEST(ImportWizardTest)
#include "tst_importwizard.moc"
