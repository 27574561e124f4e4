#include "FrmPrint.h"
#include "PrintService.h"
#include "PdfOutput.h"
#include "PreviewView.h"
#include "SessionPrinter.h"
#include "platform/DialogService.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/Processes.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QDir>
#include <QMenuBar>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

namespace {
constexpr long kHelpContext = 600;
}

FrmPrint::FrmPrint(QWidget* parent) : QDialog(parent)
{
    try {
        setObjectName(QStringLiteral("FrmPrint"));
        setWindowTitle(QStringLiteral("Print Preview"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setWindowIcon(ImageList::icon(QStringLiteral("PRINT")));
        HelpService::setContext(this, kHelpContext);

        buildMenus();
        TbToolBar = FormParts::workToolbar(this, 6, [this](const QString& key) { ButtonClick(key); });
        m_view = new PreviewView(this);
        m_view->setObjectName(QStringLiteral("ClientArea"));
        m_view->setAccessibleName(QStringLiteral("Pages"));
        SbStatusBar = FormParts::workStatusBar(this);
        FormParts::workWindowLayout(this, findChild<QMenuBar*>(), TbToolBar, m_view, SbStatusBar);
        connect(m_view, &PreviewView::currentPageChanged, this, &FrmPrint::pageShown);
        FormParts::takeMainWindowPlace(this);
        m_view->setFocus();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN017"));
    }
}

void FrmPrint::buildMenus()
{
    auto* menuBar = new QMenuBar(this);
    using FormParts::menuItem;
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    QAction* print = menuItem(file, "MnuPrint", "&Print Report", QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* setup = menuItem(file, "MnuPrinterSetup", "Printer &Setup");
    file->addSeparator();
    QAction* pdf = menuItem(file, "MnuSavePdf", "Save as &PDF...", QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* mail = menuItem(file, "MnuEmail", "&E-mail...");
    file->addSeparator();
    QAction* exit = menuItem(file, "MnuExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_E));

    QMenu* viewMenu = menuBar->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("MnuView"));
    QAction* width = menuItem(viewMenu, "MnuFitWidth", "Fit &Width", QKeySequence(Qt::CTRL | Qt::Key_1));
    QAction* page = menuItem(viewMenu, "MnuFitPage", "Fit &Page", QKeySequence(Qt::CTRL | Qt::Key_2));
    QAction* actual = menuItem(viewMenu, "MnuActualSize", "&Actual Size (100 %)", QKeySequence(Qt::CTRL | Qt::Key_0));
    QAction* zoomIn = menuItem(viewMenu, "MnuZoomIn", "Zoom &In", QKeySequence::ZoomIn);
    QAction* zoomOut = menuItem(viewMenu, "MnuZoomOut", "Zoom &Out", QKeySequence::ZoomOut);
    viewMenu->addSeparator();
    QAction* next = menuItem(viewMenu, "MnuNextPage", "&Next Page", QKeySequence(Qt::Key_PageDown));
    QAction* previous = menuItem(viewMenu, "MnuPreviousPage", "Pre&vious Page", QKeySequence(Qt::Key_PageUp));

    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MnuHelpMenu"));
    QAction* helpItem = menuItem(help, "MnuHelp", "&Help");

    connect(print, &QAction::triggered, this, &FrmPrint::PrintDocument);
    connect(setup, &QAction::triggered, this, &FrmPrint::PrinterSetup);
    connect(pdf, &QAction::triggered, this, &FrmPrint::PdfSaveAs);
    connect(mail, &QAction::triggered, this, &FrmPrint::EmailSend);
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    connect(width, &QAction::triggered, this, [this] { m_view->zoomSet(PreviewView::Zoom::FitWidth); });
    connect(page, &QAction::triggered, this, [this] { m_view->zoomSet(PreviewView::Zoom::FitPage); });
    connect(actual, &QAction::triggered, this, [this] { m_view->zoomSet(PreviewView::Zoom::Actual); });
    connect(zoomIn, &QAction::triggered, this, [this] { m_view->zoomBy(1.25); });
    connect(zoomOut, &QAction::triggered, this, [this] { m_view->zoomBy(0.8); });
    connect(next, &QAction::triggered, this, [this] { m_view->pageStep(1); });
    connect(previous, &QAction::triggered, this, [this] { m_view->pageStep(-1); });
    connect(helpItem, &QAction::triggered, this, [this] { HelpKeySend(this); });
}

void FrmPrint::previewShow(const PrintRequest& request, QWidget* parent)
{
    FrmPrint preview(parent);
    preview.documentSet(request);
    if (preview.m_view->pageCount() == 0)
        return;
    preview.exec();
}

void FrmPrint::documentSet(const PrintRequest& request)
{
    m_request = request;
    m_document = {};
    m_view->setPages(PrintService::PreviewRecord(request, &m_document, this));
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("Print Preview")
                                              : QStringLiteral("Print Preview - ") + m_document.title);
    FormParts::statusPanelSet(SbStatusBar, "STATUS", m_document.title);
    pageShown(m_view->currentPage(), m_view->pageCount());
}

void FrmPrint::pageShown(int page, int count)
{
    FormParts::statusPanelSet(SbStatusBar, "ROWS", QStringLiteral("Page %1 of %2").arg(page).arg(count));
}

void FrmPrint::PrintDocument()
{
    PrintService::PrintRequestRun(m_request, true, this);
}

void FrmPrint::PrinterSetup()
{
    try {
        if (SessionPrinter::setup(this))
            PlainMessage(QString::number(SessionPrinter::printer().copyCount()));
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN018"));
    }
}

bool FrmPrint::PdfSaveAs()
{
    FileDialogRequest r;
    r.title = QStringLiteral("Save as PDF");
    r.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    r.proposedName = m_document.fileName;
    r.filter = QStringLiteral("PDF Files (*.pdf)");
    QString path = dialogService().saveFile(this, r);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (!PrintService::PdfSave(m_request, path, m_document.title, this))
        return false;
    FormParts::statusPanelSet(SbStatusBar, "STATUS", QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
    return true;
}

bool FrmPrint::EmailSend()
{
    // The mail client reads the file after we hand it over, so the folder stays.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavrel-mail-XXXXXX"));
    folder.setAutoRemove(false);
    if (!folder.isValid()) {
        ErrorReport(QStringLiteral("The document could not be prepared for e-mail: ") + folder.errorString());
        return false;
    }
    const QString path = folder.filePath(m_document.fileName);
    if (!PrintService::PdfSave(m_request, path, m_document.title, this))
        return false;
    QString reason;
    if (Processes::mailCompose(path, m_document.mailSubject, m_document.mailAddress, &reason)) {
        FormParts::statusPanelSet(SbStatusBar, "STATUS", QStringLiteral("Handed to your e-mail program: ") + m_document.fileName);
        return true;
    }
    if (UserAsk(QStringLiteral("The document could not be handed to your e-mail program.\n") + reason
                    + QStringLiteral("\n\nIt has been saved as ") + QDir::toNativeSeparators(path)
                    + QStringLiteral(", so you can attach it to a message yourself.\n")
                    + QStringLiteral("Would you like to save a copy of it somewhere else?"),
                0, 0)
        == Msg::Yes)
        PdfSaveAs();
    return false;
}

void FrmPrint::ButtonClick(const QString& key)
{
    try {
        if (key == QLatin1String("PRINT"))
            PrintDocument();
        else if (key == QLatin1String("CLOSE"))
            accept();
        else if (key == QLatin1String("HELP"))
            HelpKeySend(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN019"));
    }
}
