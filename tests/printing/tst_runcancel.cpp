// Cancelling the progress box of a run of statements abandons the run whole: no preview of
// a part, no PDF file (one that was there stays as it was), no printer job; the run left
// alone prints in full.
#include "PdfTestSupport.h"
#include "PrintTestSupport.h"
#include "common/Fixtures.h"
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "database/company/CompanyDatabase.h"
#include "payments/StatementRun.h"
#include "platform/DialogService.h"
#include "platform/MessageService.h"
#include "printing/FrmPrint.h"
#include "printing/PrintService.h"
#include "printing/SessionPrinter.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>
#include <memory>

using ModalDriver::onModal;

namespace {
// Presses Cancel on the progress box of a run as soon as the run lets events through,
// which it does after its first statement.
class CancelPress
{
public:
    CancelPress()
    {
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::allWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                if (box && box->objectName() == QLatin1String("RunProgress")) {
                    m_statementsDone = box->value();
                    box->cancel();
                    m_poll.stop();
                    return;
                }
            }
        });
        m_poll.start();
    }

    // How many statements the run had laid out when Cancel was pressed; -1 when it never was.
    int statementsDone() const { return m_statementsDone; }

private:
    QTimer m_poll;
    int m_statementsDone = -1;
};

QString panel(const FrmPrint& w, const char* key)
{
    auto* label = w.findChild<QLabel*>(QString::fromLatin1(key));
    return label ? label->text() : QStringLiteral("(no panel)");
}
}

class TestRunCancel : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    PrintRequest run;

    QStringList filesLeft() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        PrintTest::setUpForPaper();
        SessionPrinter::reset();
        PrintService::storedRequestClear();
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
        run = PrintRequest::of(PrintRequest::Statement, UnbalancedCustomers());
        QVERIFY(run.keys.size() >= 3);
    }

    void cleanup()
    {
        SessionPrinter::reset();
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    void previewShowsNothing()
    {
        CancelPress cancel;
        const bool shown = onModal<FrmPrint>([](FrmPrint&) {}, [&] { PrintService::PrintRequestRun(run, false); });
        QCOMPARE(cancel.statementsDone(), 1);
        QVERIFY(!shown);
        QVERIFY(msgs->shown.isEmpty());
    }

    // Save as PDF from the preview of the run: no file, not even a partial one beside the
    // target, no "Saved", no message; a file of that name stays as it was.
    void pdfLeavesNoFile_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("file already there") << true;
    }

    void pdfLeavesNoFile()
    {
        QFETCH(bool, existing);
        const QString path = dir->filePath(QStringLiteral("Statements.pdf"));
        if (existing) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("the statements of last month");
        }
        ScriptedDialogs dialogs;
        dialogs.answers << path;
        bool saved = true;
        int done = -1;
        QString status;
        QVERIFY(onModal<FrmPrint>(
            [&](FrmPrint& w) {
                CancelPress cancel;
                saved = w.PdfSaveAs();
                done = cancel.statementsDone();
                status = panel(w, "STATUS");
            },
            [&] { PrintService::PrintRequestRun(run, false); }));
        QCOMPARE(done, 1);
        QVERIFY(!saved);
        QVERIFY2(!status.startsWith(QStringLiteral("Saved")), qPrintable(status));
        QVERIFY2(msgs->shown.isEmpty(), qPrintable(msgs->prompts().join('|')));
        QStringList expected{QStringLiteral("sample.tvl")};
        if (existing) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), QByteArray("the statements of last month"));
            expected.prepend(QStringLiteral("Statements.pdf"));
        }
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(filesLeft(), expected);
    }

    // To the printer (a PDF file chosen as the printer here): cancelled, no job is sent;
    // left alone, every statement of the run is printed, page for page as in the preview.
    void printerGetsNoJob()
    {
        const QString path = dir->filePath(QStringLiteral("printed.pdf"));
        QPrinter& printer = SessionPrinter::printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        SessionPrinter::choose();
        {
            CancelPress cancel;
            QVERIFY(!PrintService::PrintToPrinter(run));
            QCOMPARE(cancel.statementsDone(), 1);
        }
        QVERIFY(!QFile::exists(path));
        QVERIFY(msgs->shown.isEmpty());

        QVERIFY(PrintService::PrintToPrinter(run));
        const size_t pages = PrintService::PreviewRecord(run, nullptr).pages.size();
        const QString text = PrintTest::pdfText(path);
        const QStringList printed = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        PrintTest::keepForLooking(path, QStringLiteral("StatementRun.pdf"));
        QCOMPARE(size_t(printed.size()), pages);
        QCOMPARE(printed.filter(QStringLiteral("Page: 1")).size(), int(run.keys.size()));
        QVERIFY2(printed.first().contains(QStringLiteral("STATEMENT")) && printed.first().contains(QStringLiteral("Total Due:")),
                 qPrintable(printed.first()));
        // Only the file that was written is told.
        QCOMPARE(msgs->shown.size(), 1);
        QVERIFY(msgs->last().prompt.contains(QDir::toNativeSeparators(path)));
    }
};

TAVREL_TEST(TestRunCancel)
#include "tst_runcancel.moc"
