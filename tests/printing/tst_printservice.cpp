// The print service as a user meets it: no printer, a PDF file chosen as the printer, the
// preview (pages, keys, zoom), saving a PDF and handing one to the mail program.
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
#include "printing/MailHandover.h"
#include "printing/PreviewView.h"
#include "printing/PrintOpeners.h"
#include "printing/PrintService.h"
#include "printing/SessionPrinter.h"
#include "platform/SettingsStore.h"
#include "reports/ReportPrint.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Openers.h"
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <sys/time.h>
#include <QtTest>
#include <memory>

using ModalDriver::onModal;
using PrintTest::pdfText;

namespace {
constexpr long kInvoice1008 = 8;   // Kowalski & Sons Joinery, part paid

// Reads a status-bar panel of the preview by its object name; a missing label yields a marker text
// instead of a null pointer, so a failing QCOMPARE prints a readable value rather than crashing.
QString panel(const FrmPrint& w, const char* key)
{
    auto* label = w.findChild<QLabel*>(QString::fromLatin1(key));
    return label ? label->text() : QStringLiteral("(no panel)");
}

// A stand-in for xdg-email: writes its arguments, one a line, waits (when `waits`) until
// a file "go" appears beside it, and ends with `exitCode`.
void fakeMailProgram(const QString& folder, int exitCode, bool waits = false)
{
    // The script carries exactly the name of the program the mail hand-over looks up, so a folder
    // holding it at the front of PATH decides which program runs.
    QFile script(folder + QStringLiteral("/xdg-email"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Three placeholders build the script: %1 is the folder for the args file and the go marker,
    // %2 the exit code and %3 the optional wait loop placed before the exit; for example, exitCode
    // 3 with waits gives the loop and then "exit 3".
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1/args\"\n"
                                "%3exit %2\n")
                     .arg(folder)
                     .arg(exitCode)
                     .arg(waits ? QStringLiteral("while [ ! -e \"%1/go\" ]; do sleep 0.05; done\n").arg(folder) : QString())
                     .toUtf8());
    script.close();
    // Without the owner execute bit the program could not be started, which would look like the
    // missing-program case that the test reaches by writing no script at all.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
}
}

// Each slot gets a fresh temporary folder, scripted message boxes and its own copy of the sample
// company from init, and cleanup undoes them, so no slot sees another's printer, request or files.
class TestPrintService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Replaces the message boxes for the whole slot: tests queue an answer with answer() before
    // the box comes up and read the boxes afterwards through shown and last().
    std::unique_ptr<ScopedScriptedMessages> msgs;
    // PATH as it was before the slot, put back in cleanup because the e-mail test narrows PATH to
    // the folder of its fake program.
    QByteArray savedPath;

    // The sample database is copied into the temporary folder so that writes during a test leave
    // the fixture untouched; the company details are loaded because printed pages and the mail
    // subject use them.
    void openSample()
    {
        const QString db = Fixtures::copyTo(Fixtures::sampleDataPath(), *dir, QStringLiteral("sample.tvl"));
        CompanyDatabase::install(CompanyDatabase::open(db));
        QVERIFY(CompanyDetailsRead(*CompanyDb, CompanyDetails));
    }

    // Makes the session printer a PDF writer on the given path and marks it chosen, so print
    // requests go to that file instead of raising the no-printer box.
    void chooseFilePrinter(const QString& path)
    {
        QPrinter& printer = SessionPrinter::printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        SessionPrinter::choose();
    }

private slots:
    // The session printer and any stored request are cleared before the company opens, so neither
    // a chosen file nor the document that (0, 0) reprints carries over from an earlier slot.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        savedPath = qgetenv("PATH");
        PrintTest::setUpForPaper();
        SessionPrinter::reset();
        PrintService::storedRequestClear();
        openSample();
    }

    // PATH is restored first; the scripted messages and the temporary folder are released last,
    // after the database that lives in that folder is closed.
    void cleanup()
    {
        qputenv("PATH", savedPath);
        SessionPrinter::reset();
        CompanyDatabase::closeAll();
        msgs.reset();
        dir.reset();
    }

    // These machines have no printer: wherever printing is asked for, the box says why,
    // names the system's printer settings and offers the preview at once; Yes opens it on
    // the document, No leaves it at that.
    void noPrinterOffersThePreview_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("answer");
        // Three callers, each with two answers, give six rows; for example "statement dialog, No".
        for (const char* from : {"invoice window or list", "statement dialog", "report window"}) {
            QTest::addRow("%s, Yes", from) << QString::fromLatin1(from) << int(Msg::Yes);
            QTest::addRow("%s, No", from) << QString::fromLatin1(from) << int(Msg::No);
        }
    }

    void noPrinterOffersThePreview()
    {
        QFETCH(QString, from);
        QFETCH(int, answer);
        PrintOpeners::install();
        const QString report = Fixtures::writeFile(*dir, QStringLiteral("report.txt"), "Invoice report line\n");
        // Each caller uses its own entry point: the opener registry for an invoice, a statement
        // run request with the flag true, and the report printer on a text file.
        const std::function<void()> print = [&] {
            if (from.startsWith(QLatin1String("invoice")))
                Openers::open(Openers::kDocumentPrint, nullptr, kInvoice1008);
            else if (from.startsWith(QLatin1String("statement")))
                PrintService::PrintRequestRun(PrintRequest::of(PrintRequest::Statement, UnbalancedCustomers()), true);
            else
                ReportPrint(report);
        };
        // The answer has to be queued before printing, because the box comes up inside the print
        // call.
        msgs->answer(answer);
        int pages = 0;
        // onModal reports whether a FrmPrint came up while print ran; the page count is recorded
        // so that a preview opening on an empty document would still fail.
        const bool previewed = onModal<FrmPrint>([&](FrmPrint& w) { pages = w.view()->pageCount(); }, print);
        // Removes the openers installed above so that later slots start without them.
        Openers::clear();
        QCOMPARE(msgs->shown.size(), 1);
        const MessageRequest& box = msgs->last();
        QCOMPARE(box.title, QStringLiteral("Printer Error"));
        QCOMPARE(box.buttons, Msg::Buttons::YesNo);
        // The prompt must point to the system's printer settings and offer Print Preview, and it
        // must not mention a Control Panel.
        QVERIFY2(box.prompt.contains(QStringLiteral("No default printer is installed.")) && box.prompt.contains(QStringLiteral("printer settings"))
                     && box.prompt.contains(QStringLiteral("Print Preview")) && !box.prompt.contains(QStringLiteral("Control Panel")),
                 qPrintable(box.prompt));
        // Yes must open the preview and No must not; in both cases exactly one box came first.
        QCOMPARE(previewed, answer == Msg::Yes);
        QCOMPARE(pages > 0, answer == Msg::Yes);
    }

    // Print in the preview itself: the box alone, no second preview.
    void noPrinterFromThePreview()
    {
        // No is queued, yet the box here must carry only OK: the preview is already open, so no
        // second preview is offered.
        msgs->answer(Msg::No);
        QVERIFY(onModal<FrmPrint>([&](FrmPrint& w) { w.PrintDocument(); },
                                  [] { PrintService::PrintReport(1, kInvoice1008, false); }));
        QCOMPARE(msgs->shown.size(), 1);
        QCOMPARE(msgs->last().title, QStringLiteral("Printer Error"));
        QCOMPARE(msgs->last().buttons, Msg::Buttons::Ok);
    }

    // A file chosen with Printer Setup takes the job, and the user is told which file was
    // written (it is written again at every print); (0, 0) prints the last document again.
    void filePrinterTakesTheJobAndReprints()
    {
        const QString path = dir->filePath(QStringLiteral("printed.pdf"));
        chooseFilePrinter(path);
        // With true, the document goes to the chosen file printer, and a single Information box
        // names the file that was written.
        PrintService::PrintReport(1, kInvoice1008, true);
        QCOMPARE(msgs->shown.size(), 1);
        QCOMPARE(msgs->last().icon, Msg::Icon::Information);
        QVERIFY2(msgs->last().prompt.contains(QStringLiteral("printed to the file ") + QDir::toNativeSeparators(path)),
                 qPrintable(msgs->last().prompt));
        QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("1008")) && text.contains(QStringLiteral("Kowalski & Sons Joinery")),
                 qPrintable(text));

        // Deleting the file first proves that the reprint writes it again instead of leaving the
        // earlier output behind.
        QVERIFY(QFile::remove(path));
        // (0, 0) takes the request stored by the print just above; init clears that request, so
        // this works only after a print in the same slot.
        PrintService::PrintReport(0, 0, true);
        text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("1008")), qPrintable(text));
    }

    // Every unbalanced customer in one preview: the status bar counts the pages, Page Down
    // and End move through them, and the zooms keep their order.
    void previewPagesAndZoom()
    {
        const std::vector<long> customers = UnbalancedCustomers();
        // At least three customers are needed so that Page Down, End and Home land on different
        // pages.
        QVERIFY(customers.size() >= 3);
        bool seen = false;
        QVERIFY(onModal<FrmPrint>(
            [&](FrmPrint& w) {
                PreviewView* view = w.view();
                const int count = view->pageCount();
                // A statement can fill more than one page, so the page count has only the number
                // of customers as a lower bound.
                QVERIFY(count >= int(customers.size()));
                QCOMPARE(panel(w, "ROWS"), QStringLiteral("Page 1 of %1").arg(count));
                // A run is titled with today's date in ISO form and, since it covers many
                // customers, has no mail address.
                QCOMPARE(w.document().title, QStringLiteral("Statements ") + QDate::currentDate().toString(Qt::ISODate));
                QCOMPARE(w.document().mailAddress, QString());

                QTest::keyClick(view, Qt::Key_PageDown);
                QCOMPARE(view->currentPage(), 2);
                QCOMPARE(panel(w, "ROWS"), QStringLiteral("Page 2 of %1").arg(count));
                QTest::keyClick(view, Qt::Key_End);
                QCOMPARE(view->currentPage(), count);
                QTest::keyClick(view, Qt::Key_Home);
                QCOMPARE(view->currentPage(), 1);
                // Screenshots are written only when the environment variable names a folder to
                // save them in.
                if (qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
                    w.grab().save(qEnvironmentVariable("TAVREL_TEST_SHOTS") + QStringLiteral("/FrmPrint.png"));

                // The scale the preview opens at is taken as the fit-width value; FitPage must
                // come out smaller than it.
                const double fitWidth = view->scale();
                view->zoomSet(PreviewView::Zoom::FitPage);
                QVERIFY(view->scale() < fitWidth);
                view->zoomSet(PreviewView::Zoom::Actual);
                // Actual size maps 1440 document units per inch to the screen's logical DPI: at 96
                // dpi the scale is 96 / 1440 ≈ 0.0667.
                QCOMPARE(view->scale(), view->logicalDpiX() / 1440.0);
                // Zooming by a factor multiplies the current scale and switches the mode to
                // Custom; 1.25 from actual size at 96 dpi gives about 0.0833, and the tolerance
                // absorbs floating-point rounding.
                view->zoomBy(1.25);
                QCOMPARE(view->zoom(), PreviewView::Zoom::Custom);
                QVERIFY(qAbs(view->scale() - 1.25 * view->logicalDpiX() / 1440.0) < 1e-9);
                seen = true;
            },
            [&] { PrintService::PrintRequestRun(PrintRequest::of(PrintRequest::Statement, customers), false); }));
        QVERIFY(seen);
    }

    // Save as PDF offers the document's name in the documents folder; a target that cannot
    // be written gets a clear message and leaves nothing behind.
    void saveAsPdf()
    {
        // The scripted file dialogs answer in order: the first PdfSaveAs receives good and the
        // second receives bad.
        ScriptedDialogs dialogs;
        // good has no extension; the test expects the file at good plus ".pdf".
        const QString good = dir->filePath(QStringLiteral("chosen"));
        // bad lies inside a folder that does not exist, so writing it has to fail.
        const QString bad = dir->filePath(QStringLiteral("gone/Invoice 1008.pdf"));
        dialogs.answers << good << bad;
        bool saved = false;
        // refused starts true, so the later check proves that the second save really returned
        // false.
        bool refused = true;
        QVERIFY(onModal<FrmPrint>(
            [&](FrmPrint& w) {
                saved = w.PdfSaveAs();
                refused = w.PdfSaveAs();
            },
            [] { PrintService::PrintReport(1, kInvoice1008, false); }));
        QVERIFY(saved);
        QCOMPARE(dialogs.requests.first().proposedName, QStringLiteral("Invoice 1008.pdf"));
        QCOMPARE(dialogs.requests.first().folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        PrintTest::keepForLooking(good + QStringLiteral(".pdf"), QStringLiteral("Invoice.pdf"));
        const QString text = pdfText(good + QStringLiteral(".pdf"));
        QVERIFY2(text.contains(QStringLiteral("Number: 1008")) && text.contains(QStringLiteral("Total Due:")), qPrintable(text));

        QVERIFY(!refused);
        QVERIFY(!QFile::exists(bad));
        // Hidden files are listed too, so a temporary or partial file left beside a target would
        // show up here.
        const QStringList left = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList({QStringLiteral("chosen.pdf"), QStringLiteral("sample.tvl")}));
        QVERIFY2(msgs->last().prompt.startsWith(QStringLiteral("The PDF file was not saved.")), qPrintable(msgs->last().prompt));
    }

    // E-mail hands the PDF to xdg-email with the subject and the billing address, without
    // waiting for it; when the program fails (even long after the hand-over) or is missing,
    // the user hears why and where the PDF is.
    void emailHandsThePdfOver_data()
    {
        QTest::addColumn<int>("exitCode");   // -1: no xdg-email at all
        QTest::addColumn<bool>("handed");
        QTest::addColumn<QString>("said");
        // Exit code 0 hands over silently; 3 is reported only after the program ends; -1 writes no
        // script, so the program cannot be found.
        QTest::newRow("handed over") << 0 << true << QString();
        QTest::newRow("mail program fails later") << 3 << true << QStringLiteral("exit code 3");
        QTest::newRow("xdg-email missing") << -1 << false << QStringLiteral("xdg-utils");
    }

    void emailHandsThePdfOver()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, handed);
        QFETCH(QString, said);
        const QString bin = dir->filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // No script is written for -1, which leaves the bin folder empty.
        if (exitCode >= 0)
            fakeMailProgram(bin, exitCode, true);
        // PATH holds only the fake folder, so any real mail program is out of reach, and the
        // missing case finds nothing at all.
        qputenv("PATH", bin.toLocal8Bit());
        msgs->answer(Msg::No);
        // result starts as the opposite of the expected value, so the final comparison proves that
        // EmailSend set it.
        bool result = !handed;
        QVERIFY(onModal<FrmPrint>(
            [&](FrmPrint& w) {
                result = w.EmailSend();
                // The mail program is still waiting: the window did not wait for it.
                if (exitCode >= 0) {
                    // While the script waits for go, no box has appeared; this shows that any
                    // failure report comes later.
                    QVERIFY(msgs->shown.isEmpty());
                    // Creating the go file releases the script's wait loop.
                    QFile go(bin + QStringLiteral("/go"));
                    QVERIFY(go.open(QIODevice::WriteOnly));
                    go.close();
                    // The script writes args before it waits, so the file's presence confirms that
                    // the program was started with its arguments; 30 seconds allows for a slow
                    // process start.
                    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin + QStringLiteral("/args")), 30000);
                    // Only failing runs report, and their box arrives once the exit is noticed
                    // after go.
                    if (!said.isEmpty())
                        QTRY_COMPARE_WITH_TIMEOUT(msgs->shown.size(), 1, 30000);
                }
            },
            [] { PrintService::PrintReport(1, kInvoice1008, false); }));
        qputenv("PATH", savedPath);
        QCOMPARE(result, handed);
        if (said.isEmpty()) {
            QFile args(bin + QStringLiteral("/args"));
            QVERIFY(args.open(QIODevice::ReadOnly));
            const QStringList a = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // The script writes each argument on its own line, so the PDF path is the line after
            // --attach.
            const qsizetype attach = a.indexOf(QStringLiteral("--attach"));
            QVERIFY2(attach >= 0 && attach + 1 < a.size(), qPrintable(a.join('|')));
            QVERIFY(a[attach + 1].endsWith(QStringLiteral("/Invoice 1008.pdf")));
            // The PDF lies in a folder of its own whose name starts with the prefix the sweep
            // looks for.
            QVERIFY(QFileInfo(a[attach + 1]).absolutePath().section(QLatin1Char('/'), -1).startsWith(QStringLiteral("tavrel-mail-")));
            QVERIFY(pdfText(a[attach + 1]).contains(QStringLiteral("1008")));
            // The subject joins the invoice number with the trimmed company name.
            QCOMPARE(a[a.indexOf(QStringLiteral("--subject")) + 1],
                     QStringLiteral("Invoice 1008 from ") + CompanyDetails.CompanyName.trimmed());
            // The billing address is expected as the last argument.
            QCOMPARE(a.last(), QStringLiteral("marek@kowalskijoinery.com.au"));
            QVERIFY(msgs->shown.isEmpty());
        } else {
            QCOMPARE(msgs->shown.size(), 1);
            QVERIFY2(msgs->last().prompt.contains(said) && msgs->last().prompt.contains(QStringLiteral("Invoice 1008.pdf")),
                     qPrintable(msgs->last().prompt));
        }
    }

    // The folders PDFs wait in for the mail program are cleared away once they are old:
    // only this user's own e-mail folders, never anything else, nor through a link.
    void oldMailFoldersSwept()
    {
        const QString root = dir->filePath(QStringLiteral("tmp"));
        const QString elsewhere = dir->filePath(QStringLiteral("elsewhere"));
        // Each helper call makes a folder with a PDF in it, then sets the folder's access and
        // modification times ageSeconds back; the file is written first, because adding it
        // afterwards would refresh the folder's time.
        const auto folder = [&](const QString& path, qint64 ageSeconds) {
            QVERIFY(QDir().mkpath(path));
            QFile pdf(path + QStringLiteral("/Invoice 1008.pdf"));
            QVERIFY(pdf.open(QIODevice::WriteOnly));
            pdf.close();
            timeval times[2];
            times[0].tv_sec = times[1].tv_sec = time_t(QDateTime::currentSecsSinceEpoch() - ageSeconds);
            times[0].tv_usec = times[1].tv_usec = 0;
            QCOMPARE(::utimes(QFile::encodeName(path).constData(), times), 0);
        };
        // With a limit of 3600 seconds only tavrel-mail-old (7200 s old) qualifies:
        // tavrel-mail-new is 60 s old, other-old lacks the prefix, and the link points to an old
        // folder outside the root.
        folder(root + QStringLiteral("/tavrel-mail-old"), 2 * 3600);
        folder(root + QStringLiteral("/tavrel-mail-new"), 60);
        folder(root + QStringLiteral("/other-old"), 2 * 3600);
        folder(elsewhere, 2 * 3600);
        QVERIFY(QFile::link(elsewhere, root + QStringLiteral("/tavrel-mail-link")));

        // sweep returns the number of folders it removed, so exactly one is expected here.
        QCOMPARE(MailHandover::sweep(root, 3600), 1);
        // System is included in the filter so that the symbolic link still appears in the listing.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 (QStringList{QStringLiteral("other-old"), QStringLiteral("tavrel-mail-link"), QStringLiteral("tavrel-mail-new")}));
        // The link's target keeps its PDF, which shows that the sweep did not follow the link.
        QVERIFY(QFile::exists(elsewhere + QStringLiteral("/Invoice 1008.pdf")));
    }

    // The preview's own buttons beside Print: Save as PDF and E-mail, captioned and named.
    void saveAndMailBesidePrint()
    {
        ScriptedDialogs dialogs;
        dialogs.answers << dir->filePath(QStringLiteral("from the toolbar.pdf"));
        QStringList keys;
        QStringList captions;
        QVERIFY(onModal<FrmPrint>(
            [&](FrmPrint& w) {
                auto* toolbar = w.findChild<QToolBar*>(QStringLiteral("TbToolBar"));
                QVERIFY(toolbar);
                // Separators carry no name or button, so they are skipped before the checks.
                for (QAction* a : toolbar->actions()) {
                    if (a->isSeparator())
                        continue;
                    keys << a->objectName();
                    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(a));
                    QVERIFY(button);
                    // Each button's accessible name must equal its action's text.
                    QCOMPARE(button->accessibleName(), a->text());
                    // Only buttons that show their text beside the icon count as captioned.
                    if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                        captions << a->text();
                }
                // Clicking the toolbar button uses the first scripted dialog answer as the save
                // target.
                QTest::mouseClick(toolbar->widgetForAction(FormParts::toolButton(toolbar, "SAVE_PDF")), Qt::LeftButton);
            },
            [] { PrintService::PrintReport(1, kInvoice1008, false); }));
        // PRINT, SAVE_PDF and EMAIL must be the first three actions once separators are skipped.
        QCOMPARE(keys.mid(0, 3), (QStringList{QStringLiteral("PRINT"), QStringLiteral("SAVE_PDF"), QStringLiteral("EMAIL")}));
        QCOMPARE(captions, (QStringList{QStringLiteral("Save as PDF"), QStringLiteral("E-mail")}));
        QVERIFY(pdfText(dir->filePath(QStringLiteral("from the toolbar.pdf"))).contains(QStringLiteral("Number: 1008")));
    }

    // The preview opens large enough to read a page and resizable; its size, once changed,
    // and the folder of the last PDF are there again in the next preview.
    void previewRemembersSizeAndFolder()
    {
        ScriptedDialogs dialogs;
        const QString folder = dir->filePath(QStringLiteral("pdfs"));
        QVERIFY(QDir().mkpath(folder));
        // The second answer is empty, as if the dialog were cancelled; only the folder it was
        // offered is checked.
        dialogs.answers << folder + QStringLiteral("/first.pdf") << QString();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(onModal<FrmPrint>(
            [&](FrmPrint& w) {
                // Unequal minimum and maximum sizes mean the window can be resized.
                QVERIFY(w.minimumSize() != w.maximumSize());
                // The window must take at least 80% of the available height; for example, 1040
                // pixels available needs at least 832.
                QVERIFY2(w.height() >= screen.height() * 8 / 10, qPrintable(QStringLiteral("%1 of %2").arg(w.height()).arg(screen.height())));
                QVERIFY(w.width() <= screen.width() && w.height() <= screen.height());
                QVERIFY(w.PdfSaveAs());
                w.resize(500, 420);
            },
            [] { PrintService::PrintReport(1, kInvoice1008, false); }));
        // The first preview, with no PDF saved before, offers the documents folder.
        QCOMPARE(dialogs.requests.at(0).folder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        // The second preview must open at the size set in the first and offer the folder where
        // first.pdf was saved.
        QVERIFY(onModal<FrmPrint>([&](FrmPrint& w) { QCOMPARE(w.size(), QSize(500, 420)); w.PdfSaveAs(); },
                                  [] { PrintService::PrintReport(1, kInvoice1008, false); }));
        QCOMPARE(dialogs.requests.at(1).folder, folder);
    }

    void fileNamesStaySafe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Statement SMITH 2026-12-13" << "Statement SMITH 2026-12-13";
        // Forward slashes and backslashes each become a hyphen, as in "A/B\C" giving "A-B-C".
        QTest::newRow("folders") << "Statement A/B\\C" << "Statement A-B-C";
        // A leading "../" collapses to a single hyphen, so the name cannot climb out of a folder.
        QTest::newRow("dots") << "../x" << "-x";
        // Empty text falls back to the name Document.
        QTest::newRow("nothing") << "" << "Document";
    }

    void fileNamesStaySafe()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FileNameSafe(text), expected);
    }
};

// Registers the class with the shared test runner.
TAVREL_TEST(TestPrintService)
#include "tst_printservice.moc"
