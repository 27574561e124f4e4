// The aged receivables report as a user gets it: from the report window as at a day, its
// lines with columns that stay apart and add up (amounts over a million among them), the
// open invoices under each customer, the two sort orders, the age basis kept with the
// report's settings, and the export that a spreadsheet reads back to the same figures.
#include "ReportsTestSupport.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "payments/ReceivablesFixture.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include "platform/SettingsStore.h"
#include "printing/PdfOutput.h"
#include "printing/PdfTestSupport.h"
#include "printing/PrintRequest.h"
#include "reports/AgedReport.h"
#include "reports/ReportPrint.h"
#include "reports/FrmDateRange.h"
#include "reports/FrmReports.h"
#include "reports/ReportTextView.h"
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QListWidget>
#include <QtTest>
#include <memory>

namespace {
// The figures at the end of a report line: the five ages, credit and total.
QList<double> figures(const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<double> out;
    for (qsizetype i = std::max<qsizetype>(0, words.size() - 7); i < words.size(); ++i)
        out << words.at(i).toDouble();
    return out;
}

QString lineOf(const QStringList& lines, const QString& start)
{
    for (const QString& l : lines) {
        if (l.mid(3).startsWith(start))
            return l;
    }
    return QString();
}

// A record of delimited text split as a spreadsheet splits it.
QStringList csvFields(const QString& record, QChar separator)
{
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const QChar c = record.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < record.size() && record.at(i + 1) == QLatin1Char('"'))
                field += record.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    return out << field;
}
}

class TestAgedReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;

    std::unique_ptr<FrmReports> window(const QString& asAt)
    {
        auto w = std::make_unique<FrmReports>();
        w->today = QDate(2026, 12, 1);
        w->askDateRange = [asAt](FrmReports&) {
            FrmDateRange::DateFrom = asAt.isEmpty() ? QString() : QStringLiteral("01/01/2026");
            FrmDateRange::DateTo = asAt;
            return true;
        };
        w->show();
        auto* list = w->findChild<QListWidget*>(QStringLiteral("CboReports"));
        list->setCurrentRow(3);
        return w;
    }

    static QStringList shown(FrmReports& w)
    {
        return w.findChild<ReportTextView*>(QStringLiteral("TxtReport"))->toPlainText().split(QLatin1Char('\n'));
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        MasterdataTest::openCompany(*dir);
        ReceivablesFixture::fill();
        CompanyDetails.CompanyName = QStringLiteral("Test Company");
        for (const char* s : {"REPORTS", "RPT4", "EXPORT"}) {
            if (SettingsStore::HasSection(QString::fromLatin1(s)))
                SettingsStore::DeleteSetting(QString::fromLatin1(s));
        }
    }

    void cleanup()
    {
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // Shown as at 30 June: the heading, one line per customer owing, each adding up, the
    // totals the sums of the columns, nothing run together, every line within the width
    // a page takes in the report font.
    void shownAsAtADay()
    {
        auto w = window(QStringLiteral("06/30/2026"));
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("ChkAgeFromInvoiceDate"))->isVisible());
        QVERIFY(!w->findChild<QCheckBox*>(QStringLiteral("ChkOpenItems"))->isVisible());
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
            w->grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmReportsAged.png"));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        QVERIFY(w->reportShown());
        if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
            w->grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/AgedShown.png"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Aged Receivables as at 6/30/26"));
        const QStringList lines = shown(*w);
        QVERIFY(lines.contains(QStringLiteral("   Aged Receivables:  (age from due date)")));
        QVERIFY(lines.contains(QStringLiteral("   As at : Tuesday, June 30, 2026")));
        const QStringList refs{"ANCHOR", "BIRCH", "CEDAR"};
        QList<double> sums(7, 0.0);
        for (const QString& ref : refs) {
            const QList<double> f = figures(lineOf(lines, ref));
            QCOMPARE(f.size(), 7);
            double aged = 0;
            for (int i = 0; i < 6; ++i)
                aged += f.at(i);
            QCOMPARE(Money::cents(aged), f.at(6));
            for (int i = 0; i < 7; ++i)
                sums[i] += f.at(i);
        }
        QCOMPARE(figures(lineOf(lines, QStringLiteral("ANCHOR"))),
                 (QList<double>{1234667.89, 150, 300, 400, 500, -55, 1235962.89}));
        QVERIFY(lineOf(lines, QStringLiteral("ELM")).isEmpty());
        const QList<double> totals = figures(lineOf(lines, QStringLiteral("            Totals:")));
        for (int i = 0; i < 7; ++i)
            QCOMPARE(totals.at(i), Money::cents(sums.at(i)));
        for (const QString& l : lines)
            QVERIFY2(l.size() <= 116, qPrintable(l));
        QVERIFY(msgs->shown.isEmpty());
    }

    // On paper in the report font at its default size, within the default margins: every
    // figure whole and apart from the next, the million among them.
    void printedWhole()
    {
        auto w = window(QStringLiteral("06/30/2026"));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        CompanyDetails.LeftMargin = CompanyDetails.RightMargin = CompanyDetails.TopMargin = CompanyDetails.BottomMargin = 0.5;
        PrintSettings.FixedFont = QFont(QStringLiteral("DejaVu Sans Mono"), 8);
        PrintSettings.FixedFont.setBold(true);
        const QString pdf = dir->filePath(QStringLiteral("aged.pdf"));
        QVERIFY(PdfWrite(pdf, QStringLiteral("Aged Receivables"), ReportPrinting::request(w->ReportFile, QStringLiteral("Aged")).layout));
        PrintTest::keepForLooking(pdf, QStringLiteral("aged.pdf"));
        const QStringList lines = PrintTest::pdfText(pdf).split(QLatin1Char('\n'));
        const auto printed = [&](const QString& start) {
            for (const QString& l : lines) {
                if (l.trimmed().startsWith(start))
                    return figures(l.trimmed().prepend(QStringLiteral("   ")));
            }
            return QList<double>();
        };
        QCOMPARE(printed(QStringLiteral("ANCHOR")), (QList<double>{1234667.89, 150, 300, 400, 500, -55, 1235962.89}));
        QCOMPARE(printed(QStringLiteral("Totals:")), (QList<double>{1234737.89, 240, 300, 400, 566.66, -55, 1236189.55}));
    }

    // Each open invoice under its customer, its amount in its age's column or in credit;
    // largest balance first; the choices kept with the report when the window closes.
    void itemsSortAndSettings()
    {
        auto w = window(QStringLiteral("06/30/2026"));
        w->findChild<QCheckBox*>(QStringLiteral("ChkAgeFromInvoiceDate"))->setChecked(true);
        w->findChild<QCheckBox*>(QStringLiteral("ChkAgedItems"))->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        auto* sort = w->findChild<QComboBox*>(QStringLiteral("CboSrt"));
        QCOMPARE(sort->count(), 2);
        sort->setCurrentIndex(1);
        emit sort->activated(1);
        const QStringList lines = shown(*w);
        QStringList order;
        for (const QString& l : lines) {
            const QString ref = l.mid(3, 12).trimmed();
            if (ref == QLatin1String("ANCHOR") || ref == QLatin1String("BIRCH") || ref == QLatin1String("CEDAR"))
                order << ref;
        }
        QCOMPARE(order, (QStringList{"ANCHOR", "CEDAR", "BIRCH"}));
        const qsizetype cedar = lines.indexOf(lineOf(lines, QStringLiteral("CEDAR")));
        // By invoice date: 12 is 30 days old, 13 is 61.
        QCOMPARE(lines.at(cedar + 1).simplified(), QStringLiteral("13 30-Apr-26 61d 80.00"));
        QCOMPARE(lines.at(cedar + 1).indexOf(QStringLiteral("80.00")) + 5,
                 AgedReport::headingLine().indexOf(QStringLiteral("61-90 DAYS")) + 10);
        const QString credit = lineOf(lines, QStringLiteral("  7 "));
        QCOMPARE(credit.indexOf(QStringLiteral("-40.00")) + 6, AgedReport::headingLine().indexOf(QStringLiteral("CREDIT")) + 6);
        w->close();
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("RPT4"), QStringLiteral("AgeBasis")), QStringLiteral("1"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("RPT4"), QStringLiteral("SortOrder")), QStringLiteral("Balance DESC"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("REPORTS"), QStringLiteral("ReportType")), QStringLiteral("4"));
        // Opened again, on the aged receivables with the basis as left.
        FrmReports again;
        QCOMPARE(again.findChild<QListWidget*>(QStringLiteral("CboReports"))->currentItem()->text(), QStringLiteral("Aged Receivables"));
        QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("ChkAgeFromInvoiceDate"))->isChecked());
    }

    // Without a period the report is as at today; its export reads back, field by field,
    // as the report's figures.
    void exportedAsShown()
    {
        auto w = window(QString());
        const QString path = dir->filePath(QStringLiteral("aged.csv"));
        w->askExport = [&](QString& p, QString& separator, bool& header) {
            p = path;
            separator = QStringLiteral(",");
            header = true;
            return true;
        };
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("CmdOk")), Qt::LeftButton);
        QVERIFY(shown(*w).contains(QStringLiteral("   As at : Tuesday, December 1, 2026")));
        w->findChild<QAction*>(QStringLiteral("mnuExport"))->trigger();
        QCOMPARE(msgs->prompts(), QStringList{QStringLiteral("Data export complete.\r") + path + QStringLiteral(" created successfully.")});
        const QStringList records = QString::fromUtf8(ReportsTest::readAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(records.size(), 4);
        QCOMPARE(csvFields(records.at(0), QLatin1Char(',')),
                 (QStringList{"CUST REF", "NAME", "CURRENT", "1-30 DAYS", "31-60 DAYS", "61-90 DAYS", "OVER 90", "CREDIT", "TOTAL"}));
        const QStringList anchor = csvFields(records.at(1), QLatin1Char(','));
        QCOMPARE(anchor.mid(0, 2), (QStringList{"ANCHOR", "Anchor & Sons"}));
        const QStringList birch = csvFields(records.at(2), QLatin1Char(','));
        QCOMPARE(birch.at(1), QStringLiteral("Birch \"Timber\""));
        for (const QString& record : records.mid(1)) {
            const QStringList f = csvFields(record, QLatin1Char(','));
            QCOMPARE(f.size(), 9);
            double sum = 0;
            for (int i = 2; i < 8; ++i)
                sum += f.at(i).toDouble();
            QCOMPARE(Money::cents(sum), f.at(8).toDouble());
            QCOMPARE(figures(lineOf(shown(*w), f.at(0))).last(), f.at(8).toDouble());
        }
    }
};

TAVREL_TEST(TestAgedReport)
#include "tst_agedreport.moc"
