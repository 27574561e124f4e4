/*
 * A modal preview window that lays a print request out into pages once, shows them in a
 * PreviewView, and sends the same request on to the printer, a PDF file or the e-mail program.
 * documentSet must run before the window is shown: it fills m_request and m_document, which every
 * output path reuses, so printing, saving and mailing render the request again rather than copying
 * the pages on screen. The window's size and the last PDF folder are kept in the settings section
 * kSection between previews: previewSize and PdfSaveAs read them, and done and PdfSaveAs write
 * them.
 */
#include "FrmPrint.h"
#include "PrintService.h"
#include "MailHandover.h"
#include "PreviewView.h"
#include "SessionPrinter.h"
#include "platform/DialogService.h"
#include "platform/HelpService.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "shell/Errors.h"
#include "shell/FormParts.h"
#include "shell/Startup.h"
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr long kHelpContext = 600;
// The settings section shared by the saved Width, Height and PdfFolder values.
const QString kSection = QStringLiteral("Print Preview");

// The preview opens large enough to read a page: most of the screen's height, and wide
// enough for a page at a readable size; once resized, at the size the user left it.
QSize previewSize(QWidget* window)
{
    // Falls back to the primary screen and then to a fixed 1024 by 768 room, so a window not yet
    // placed on a screen still gets a size.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QSize size(SettingsStore::GetSetting(kSection, QStringLiteral("Width")).toInt(),
               SettingsStore::GetSetting(kSection, QStringLiteral("Height")).toInt());
    // With no usable saved size, the default height is 90% of the room's height, and the width is
    // three quarters of that height, at least 900 and at most 90% of the room's width; e.g. a 1920
    // by 1040 room gives height 936 and width min(1728, max(900, 702)) = 900.
    if (size.width() <= 0 || size.height() <= 0) {
        const int height = room.height() * 9 / 10;
        size = QSize(std::min(room.width() * 9 / 10, std::max(900, height * 3 / 4)), height);
    }
    // A saved size is grown to the layout's minimum and shrunk to the screen, so a size saved on a
    // larger screen still fits.
    return size.expandedTo(window->minimumSizeHint()).boundedTo(room.size());
}

// The mail program said it failed: the PDF is still where it was put.
void mailFailed(const QPointer<FrmPrint>& window, const QString& reason, const QString& path)
{
    const QString told = QStringLiteral("The document could not be handed to your e-mail program.\n") + reason
        + QStringLiteral("\n\nIt has been saved as ") + QDir::toNativeSeparators(path)
        + QStringLiteral(", so you can attach it to a message yourself.");
    // When the window has closed before the mail program failed, only the message is shown, since
    // there is no window left to save from.
    if (!window) {
        UserInfo(told);
        return;
    }
    // Otherwise the user may save another copy through the ordinary save dialog.
    if (UserAsk(told + QStringLiteral("\nWould you like to save a copy of it somewhere else?"), 0, 0) == Msg::Yes)
        window->PdfSaveAs();
}
}

FrmPrint::FrmPrint(QWidget* parent) : QDialog(parent)
{
    try {
        setObjectName(QStringLiteral("FrmPrint"));
        setWindowTitle(QStringLiteral("Print Preview"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowCloseButtonHint);
        setWindowIcon(ImageList::icon(QStringLiteral("PRINT")));
        HelpService::setContext(this, kHelpContext);

        // Menus come first because the layout call below finds the menu bar as a child, and the
        // output buttons need the toolbar made on the line before them.
        buildMenus();
        TbToolBar = FormParts::workToolbar(this, 6, [this](const QString& key) { ButtonClick(key); });
        outputButtonsAdd();
        m_view = new PreviewView(this);
        m_view->setObjectName(QStringLiteral("ClientArea"));
        m_view->setAccessibleName(QStringLiteral("Pages"));
        SbStatusBar = FormParts::workStatusBar(this);
        FormParts::workWindowLayout(this, findChild<QMenuBar*>(), TbToolBar, m_view, SbStatusBar);
        // Keeps the "Page x of y" panel in step as the user moves through the pages.
        connect(m_view, &PreviewView::currentPageChanged, this, &FrmPrint::pageShown);
        // Sized after the layout is set, so minimumSizeHint accounts for the toolbar, view and
        // status bar.
        resize(previewSize(this));
        m_view->setFocus();
    } catch (...) {
        // A failure while building is reported under PRN017 instead of escaping the constructor.
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN017"));
    }
}

void FrmPrint::outputButtonsAdd()
{
    // Beside Print, with their captions shown: the other ways the document leaves.
    QAction* print = FormParts::toolButton(TbToolBar, "PRINT");
    const QList<QAction*> all = TbToolBar->actions();
    // The new buttons go just after Print; when Print is the last action, value() returns null,
    // and with no Print button before is null too, so insertAction appends them at the end.
    QAction* before = print ? all.value(all.indexOf(print) + 1) : nullptr;
    const struct
    {
        const char* key;
        const char* caption;
        QIcon icon;
    } buttons[] = {{"SAVE_PDF", "Save as PDF", ImageList::icon(QStringLiteral("SAVE"))},
                   {"EMAIL", "E-mail", QIcon::fromTheme(QStringLiteral("mail-send"))}};
    for (const auto& b : buttons) {
        auto* action = new QAction(b.icon, QString::fromLatin1(b.caption), TbToolBar);
        action->setObjectName(QString::fromLatin1(b.key));
        action->setToolTip(QString::fromLatin1(b.caption));
        TbToolBar->insertAction(before, action);
        // Names are set on the tool button as well as the action, and text beside the icon shows
        // the caption.
        if (auto* button = qobject_cast<QToolButton*>(TbToolBar->widgetForAction(action))) {
            button->setObjectName(QString::fromLatin1(b.key));
            button->setAccessibleName(QString::fromLatin1(b.caption));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
    }
}

void FrmPrint::done(int result)
{
    // A maximized size is not saved, so the next preview does not reopen at full-screen size as
    // its normal size.
    if (!isMaximized()) {
        SettingsStore::SaveSetting(kSection, QStringLiteral("Width"), QString::number(width()));
        SettingsStore::SaveSetting(kSection, QStringLiteral("Height"), QString::number(height()));
    }
    QDialog::done(result);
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
    // Exit closes through accept, which goes through done and so saves the size.
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    connect(width, &QAction::triggered, this, [this] { m_view->zoomSet(PreviewView::Zoom::FitWidth); });
    connect(page, &QAction::triggered, this, [this] { m_view->zoomSet(PreviewView::Zoom::FitPage); });
    connect(actual, &QAction::triggered, this, [this] { m_view->zoomSet(PreviewView::Zoom::Actual); });
    // The steps 1.25 and 0.8 are reciprocals, so one zoom in and one zoom out return to the same
    // zoom.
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
    // A request that lays out to no pages opens no window at all.
    if (preview.m_view->pageCount() == 0)
        return;
    preview.exec();
}

void FrmPrint::documentSet(const PrintRequest& request)
{
    m_request = request;
    // Cleared before PreviewRecord fills it through the pointer, so the title, file name and mail
    // fields of an earlier request cannot linger.
    m_document = {};
    m_view->setPages(PrintService::PreviewRecord(request, &m_document, this));
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("Print Preview")
                                              : QStringLiteral("Print Preview - ") + m_document.title);
    FormParts::statusPanelSet(SbStatusBar, "STATUS", m_document.title);
    // Sets the page panel once now; later changes arrive through currentPageChanged.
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
    // The folder the last PDF went to, while it is there.
    const QString last = SettingsStore::GetSetting(kSection, QStringLiteral("PdfFolder"));
    // The last folder is used only while it still exists as a directory; otherwise the user's
    // documents folder is used.
    r.folder = !last.isEmpty() && QFileInfo(last).isDir() ? last
                                                         : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    r.proposedName = m_document.fileName;
    r.filter = QStringLiteral("PDF Files (*.pdf)");
    QString path = dialogService().saveFile(this, r);
    if (path.isEmpty())
        return false;
    // E.g. "Invoice 12" becomes "Invoice 12.pdf", while "a.PDF" is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (!PrintService::PdfSave(m_request, path, m_document.title, this))
        return false;
    // The folder is remembered only after the file was written, so a failed save leaves the next
    // dialog's start folder unchanged.
    SettingsStore::SaveSetting(kSection, QStringLiteral("PdfFolder"), QFileInfo(path).absolutePath());
    FormParts::statusPanelSet(SbStatusBar, "STATUS", QStringLiteral("Saved ") + QDir::toNativeSeparators(path));
    return true;
}

bool FrmPrint::EmailSend()
{
    // Old handover folders are cleared first, since each e-mail leaves its folder behind for the
    // mail program to read.
    MailHandover::sweep();
    QString reason;
    const QString folder = MailHandover::folderCreate(&reason);
    if (folder.isEmpty()) {
        ErrorReport(QStringLiteral("The document could not be prepared for e-mail: ") + reason);
        return false;
    }
    // Each mail gets a new folder, so the PDF keeps the document's own file name without clashing
    // with an earlier one.
    const QString path = QDir(folder).filePath(m_document.fileName);
    if (!PrintService::PdfSave(m_request, path, m_document.title, this))
        return false;
    // The QPointer turns null if the window is destroyed before a late failure is reported, and
    // mailFailed checks for that.
    const QPointer<FrmPrint> self(this);
    // A start that fails at once is handled here; a failure after the start comes later through
    // the callback, with the same handling.
    if (!MailHandover::start(path, m_document.mailSubject, m_document.mailAddress,
                             [self, path](const QString& why) { mailFailed(self, why, path); }, &reason)) {
        mailFailed(self, reason, path);
        return false;
    }
    FormParts::statusPanelSet(SbStatusBar, "STATUS", QStringLiteral("Handed to your e-mail program: ") + m_document.fileName);
    return true;
}

void FrmPrint::ButtonClick(const QString& key)
{
    try {
        // Keys not listed are ignored; an exception from any action is reported under PRN019
        // instead of leaving the click handler.
        if (key == QLatin1String("PRINT"))
            PrintDocument();
        else if (key == QLatin1String("SAVE_PDF"))
            PdfSaveAs();
        else if (key == QLatin1String("EMAIL"))
            EmailSend();
        else if (key == QLatin1String("CLOSE"))
            accept();
        else if (key == QLatin1String("HELP"))
            HelpKeySend(this);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN019"));
    }
}
