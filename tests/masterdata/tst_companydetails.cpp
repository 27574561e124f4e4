// Storing the company details and the print settings, and the font choice.
#include "MasterdataTestSupport.h"
#include "common/TestRegistry.h"
#include "masterdata/CompanyDetails.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include <QtTest>
#include <memory>

using namespace MasterdataTest;

namespace {
// State shared with scriptedPicker: the flags it was given and the font it returns.
long g_pickerFlags = 0;
QFont g_pickerAnswer;
// Put in place of the font dialog through setFontPicker. It shows nothing, records the flags and
// returns the prepared font.
QFont scriptedPicker(QWidget*, const QFont&, long flags)
{
    g_pickerFlags = flags;
    return g_pickerAnswer;
}

QString setting(const char* section, const char* key)
{
    return SettingsStore::GetSetting(QString::fromLatin1(section), QString::fromLatin1(key), QStringLiteral("<none>"));
}

// Starts from the current CompanyDetails, so fields not set here, such as InvoiceMsgLine2, keep
// their loaded values. The quotes and apostrophes test the quoting in the stored SQL, and
// LeftMargin 0 checks that a zero margin survives.
CompanyDetailsRecord sampleDetails()
{
    CompanyDetailsRecord c = CompanyDetails;
    c.CompanyName = QStringLiteral("O'Neil \"Best\" Ltd");
    c.CompanyNumber = QStringLiteral("IE 123'4");
    c.AddressId = 1;
    c.InvoiceMsgLine1 = QStringLiteral("Thank you");
    c.InvoiceMsgLine3 = QStringLiteral("Line three");
    c.StatementMsgLine2 = QStringLiteral("Pay within 30 days");
    c.SalesTaxRate = 13.5;
    c.NextInvoiceNumber = 1042;
    c.LogoPath = QStringLiteral("/tmp/logo.bmp");
    c.InvoiceTitle = QStringLiteral("TAX INVOICE");
    c.CreditTitle = QStringLiteral("CREDIT NOTE");
    c.TaxHeading = QStringLiteral("VAT");
    c.TopMargin = 1.25;
    c.BottomMargin = 2;
    c.LeftMargin = 0;
    c.RightMargin = 10;
    return c;
}

// Compares field by field, so a failure names the field that differs. As a void helper, it stops
// at the first mismatch.
void compareDetails(const CompanyDetailsRecord& a, const CompanyDetailsRecord& b)
{
    QCOMPARE(a.CompanyName, b.CompanyName);
    QCOMPARE(a.CompanyNumber, b.CompanyNumber);
    QCOMPARE(a.AddressId, b.AddressId);
    QCOMPARE(a.InvoiceMsgLine1, b.InvoiceMsgLine1);
    QCOMPARE(a.InvoiceMsgLine2, b.InvoiceMsgLine2);
    QCOMPARE(a.InvoiceMsgLine3, b.InvoiceMsgLine3);
    QCOMPARE(a.StatementMsgLine1, b.StatementMsgLine1);
    QCOMPARE(a.StatementMsgLine2, b.StatementMsgLine2);
    QCOMPARE(a.StatementMsgLine3, b.StatementMsgLine3);
    QCOMPARE(a.SalesTaxRate, b.SalesTaxRate);
    QCOMPARE(a.NextInvoiceNumber, b.NextInvoiceNumber);
    QCOMPARE(a.LogoPath, b.LogoPath);
    QCOMPARE(a.InvoiceTitle, b.InvoiceTitle);
    QCOMPARE(a.CreditTitle, b.CreditTitle);
    QCOMPARE(a.TaxHeading, b.TaxHeading);
    QCOMPARE(a.TopMargin, b.TopMargin);
    QCOMPARE(a.BottomMargin, b.BottomMargin);
    QCOMPARE(a.LeftMargin, b.LeftMargin);
    QCOMPARE(a.RightMargin, b.RightMargin);
}
}

// Same pattern as the other tests: a fresh directory, scripted messages and company for each test
// function.
class TestCompanyDetails : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        // Settings are cleared before opening, so values saved by an earlier test cannot be read
        // as defaults or make a save look unchanged.
        clearSettings();
        openCompany(*dir);
    }

    void cleanup()
    {
        // Puts back the usual font picker, so no later test calls scriptedPicker.
        setFontPicker(nullptr);
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // The save writes one row that reads back equal to what was set. It also writes TaxHeading
    // under SETTINGS and CreditTitle under INVOICES.
    void saveWritesTheRowAndTheSettings()
    {
        const CompanyDetailsRecord wanted = sampleDetails();
        CompanyDetails = wanted;
        QVERIFY(SaveCompanyDetails());
        QVERIFY(msgs->shown.isEmpty());
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(value(QStringLiteral("SELECT Count(*) FROM [Company Details]")).toInt(), 1);
        CompanyDetailsRecord back;
        QVERIFY(CompanyDetailsRead(*CompanyDb, back));
        compareDetails(back, wanted);
        QCOMPARE(setting("SETTINGS", "TaxHeading"), QStringLiteral("VAT"));
        QCOMPARE(setting("INVOICES", "CreditTitle"), QStringLiteral("CREDIT NOTE"));

        // Saved again with no setting changed, the settings file is left alone.
        const QString file = SettingsStore::filePath();
        // The settings file is given a fixed old modification time. Renaming the company changes
        // only the row, so the file must keep that time. Changing a margin must rewrite the file,
        // with 2.5 stored as "2.5".
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        CompanyDetails.CompanyName = QStringLiteral("Renamed Ltd");
        QVERIFY(SaveCompanyDetails());
        QCOMPARE(QFileInfo(file).lastModified(), old);
        CompanyDetails.LeftMargin = 2.5;
        QVERIFY(SaveCompanyDetails());
        QVERIFY(QFileInfo(file).lastModified() > old);
        QCOMPARE(setting("REPORTS", "LeftMargin"), QStringLiteral("2.5"));
    }

    // With the table emptied, the save must add the first row instead of updating none.
    void saveAddsTheFirstRowToAnEmptyTable()
    {
        CompanyDb->Execute(QStringLiteral("DELETE FROM [Company Details]"));
        CompanyDetails = sampleDetails();
        QVERIFY(SaveCompanyDetails());
        QCOMPARE(value(QStringLiteral("SELECT Count(*) FROM [Company Details]")).toInt(), 1);
        QCOMPARE(value(QStringLiteral("SELECT CompanyName FROM [Company Details]")).toString(),
                 QStringLiteral("O'Neil \"Best\" Ltd"));
    }

    void failedSaveRollsBackAndLeavesNoTransaction()
    {
        const QString before = value(QStringLiteral("SELECT CompanyName FROM [Company Details]")).toString();
        Fixtures::refuseWrites(*CompanyDb, QStringLiteral("UPDATE"), QStringLiteral("Company Details"), QString(),
                               QStringLiteral("refused"));
        CompanyDetails = sampleDetails();
        QVERIFY(!SaveCompanyDetails());
        QCOMPARE(CompanyWorkspace->transactionLevel(), 0);
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY2(msgs->last().prompt.startsWith(QStringLiteral(
                     "Tavrel Invoicing could not save company details for the following reason: \n")),
                 qPrintable(msgs->last().prompt));
        QCOMPARE(value(QStringLiteral("SELECT CompanyName FROM [Company Details]")).toString(), before);
        QCOMPARE(setting("REPORTS", "TopMargin"), QStringLiteral("<none>"));   // margins come after the row

        // The next save is a transaction of its own, not nested in a leftover one.
        Fixtures::allowWrites(*CompanyDb, QStringLiteral("Company Details"));
        // After writes are allowed again, this save must commit on its own. Closing and reopening
        // the company proves the new name reached the file.
        QVERIFY(SaveCompanyDetails());
        const QString company = CompanyDb->path();
        CompanyDatabase::closeAll();
        CompanyDatabase::install(CompanyDatabase::open(company));
        QCOMPARE(value(QStringLiteral("SELECT CompanyName FROM [Company Details]")).toString(),
                 QStringLiteral("O'Neil \"Best\" Ltd"));
    }

    // With the settings cleared, GetUserSettings gives the defaults: Courier New in bold,
    // PrintBoxes 1 and AgeIng -99. Saving stores booleans as "True"/"False" and sizes as decimal
    // text. PrintPaymentHistory is written as "False" although it was never set. The values are
    // then reset and read back.
    void userSettingsRoundTripInTheirTextForms()
    {
        GetUserSettings();
        QCOMPARE(PrintSettings.FixedFont.family(), QStringLiteral("Courier New"));
        QVERIFY(PrintSettings.FixedFont.bold());
        QCOMPARE(PrintSettings.PrintBoxes, 1);
        QCOMPARE(PrintSettings.AgeIng, short(-99));

        PrintSettings.NormalFont.setFamily(QStringLiteral("Times New Roman"));
        PrintSettings.NormalFont.setPointSizeF(8.25);
        PrintSettings.NormalFont.setItalic(true);
        PrintSettings.FixedFont.setBold(false);
        PrintSettings.PrintLogo = 1;
        PrintSettings.PrintBoxes = 0;
        PrintSettings.PrintOpenItemsOnly = true;
        PrintSettings.AgeIng = 30;
        SaveUserSettings();
        QCOMPARE(setting("REPORTS", "NormalFontSize"), QStringLiteral("8.25"));
        QCOMPARE(setting("REPORTS", "NormalFontItalic"), QStringLiteral("True"));
        QCOMPARE(setting("REPORTS", "FixedFontBold"), QStringLiteral("False"));
        QCOMPARE(setting("REPORTS", "PrintLogo"), QStringLiteral("1"));
        QCOMPARE(setting("REPORTS", "PrintBoxes"), QStringLiteral("0"));
        QCOMPARE(setting("REPORTS", "AgeIng"), QStringLiteral("30"));
        QCOMPARE(setting("REPORTS", "PrintPaymentHistory"), QStringLiteral("False"));

        PrintSettings = PrintSettingsRecord();
        GetUserSettings();
        QCOMPARE(PrintSettings.NormalFont.family(), QStringLiteral("Times New Roman"));
        QCOMPARE(PrintSettings.NormalFont.pointSizeF(), 8.25);
        QVERIFY(PrintSettings.NormalFont.italic());
        QVERIFY(!PrintSettings.FixedFont.bold());
        QVERIFY(PrintSettings.PrintOpenItemsOnly);
        QCOMPARE(PrintSettings.AgeIng, short(30));
    }

    // With the fixed-font flags, the expected sizes show the range 8 to 10. A choice of 14 is
    // stored as 10 and 6 as 8, while 9 is kept.
    void fontsGetTakesTheChoiceWithinTheSizeRange_data()
    {
        QTest::addColumn<double>("chosenSize");
        QTest::addColumn<double>("storedSize");
        QTest::newRow("inside") << 9.0 << 9.0;
        QTest::newRow("too large") << 14.0 << 10.0;
        QTest::newRow("too small") << 6.0 << 8.0;
    }

    // The font starts as Arial 8. The picker answers bold and underlined. FontsGet must pass the
    // flags through unchanged, take the family, the clamped size and bold but not the underline,
    // and leave no override cursor set.
    void fontsGetTakesTheChoiceWithinTheSizeRange()
    {
        QFETCH(double, chosenSize);
        QFETCH(double, storedSize);
        setFontPicker(&scriptedPicker);
        g_pickerAnswer = QFont(QStringLiteral("DejaVu Sans Mono"));
        g_pickerAnswer.setPointSizeF(chosenSize);
        g_pickerAnswer.setBold(true);
        g_pickerAnswer.setUnderline(true);
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8);
        FontsGet(kFixedFontFlags, f);
        QCOMPARE(g_pickerFlags, kFixedFontFlags);
        QCOMPARE(f.family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(f.pointSizeF(), storedSize);
        QVERIFY(f.bold());
        QVERIFY(!f.underline());   // only name, size, bold and italic are taken
        QVERIFY(!QApplication::overrideCursor());
    }
};

TAVREL_TEST(TestCompanyDetails)
#include "tst_companydetails.moc"
