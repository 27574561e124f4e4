/*
 * Opens context help in one shared help window, created on first use and deleted when closed,
 * unless a viewer has been set, which then only receives the page. A context number maps to a
 * resource page named after it, else to a page named after the help file, else to the index.
 * Contexts are kept as a widget property and inherited from the nearest parent whose context is
 * nonzero. While a modal box is open, the help window is made the box's child window so that it
 * stays usable, and it becomes a top-level window again when the box hides or closes.
 */
#include "HelpService.h"
#include "HelpBrowser.h"
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace {
HelpService::Viewer g_viewer = nullptr;
// Becomes null once the window, deleted on close, is gone, so the next open creates a new one.
QPointer<HelpBrowser> g_browser;

const char* const kContextProperty = "helpContext";

// While a modal box is open every other window is blocked, so the help window opened
// from it becomes the box's own window until the box goes away.
class ModalBorrow : public QObject
{
public:
    ModalBorrow(QWidget* modal, HelpBrowser* browser) : QObject(modal), m_modal(modal), m_browser(browser)
    {
        modal->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Both events may arrive; after the first, giveBack finds the browser no longer the box's
        // child and does nothing.
        if (watched == m_modal && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
            giveBack();
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void giveBack()
    {
        if (!m_browser || m_browser->parentWidget() != m_modal)
            return;
        // Changing the parent hides a widget, so its visibility and geometry are saved first and
        // restored afterwards.
        const bool visible = m_browser->isVisible();
        const QRect geometry = m_browser->geometry();
        m_browser->setParent(nullptr, Qt::Window);
        m_browser->setGeometry(geometry);
        if (visible)
            m_browser->show();
    }

    QWidget* m_modal;
    QPointer<HelpBrowser> m_browser;
};

QString titleFor(const QString& helpFile)
{
    const QString base = QFileInfo(helpFile).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("Program") : base) + QStringLiteral(" Help");
}

void open(const QString& helpFile, const QString& page, QWidget* owner)
{
    if (g_viewer) {
        g_viewer(page);
        return;
    }
    if (!g_browser) {
        g_browser = new HelpBrowser;
        g_browser->setAttribute(Qt::WA_DeleteOnClose);
        g_browser->resize(720, 560);
    }
    QWidget* modal = QApplication::activeModalWidget();
    // Skipped when the window already belongs to this box, so one box never gets a second
    // borrower.
    if (modal && g_browser->parentWidget() != modal) {
        g_browser->setParent(modal, Qt::Window);
        new ModalBorrow(modal, g_browser);
    }
    g_browser->setWindowTitle(titleFor(helpFile));
    g_browser->setHome(QUrl(HelpService::pageFor(helpFile, 0)));
    g_browser->showPage(QUrl(page));
    // Only a window not yet shown is placed 40 px right of and below the owner's window; a shown
    // one keeps its place.
    if (!g_browser->isVisible() && owner && owner->window())
        g_browser->move(owner->window()->geometry().topLeft() + QPoint(40, 40));
    g_browser->show();
    g_browser->raise();
    g_browser->activateWindow();
}
}

namespace HelpService {
QString pageFor(const QString& helpFile, long context)
{
    // A context of 0 or below skips the numbered page; 400 gives "qrc:/help/400.html" when that
    // resource exists.
    if (context > 0) {
        const QString page = QStringLiteral(":/help/%1.html").arg(context);
        if (QFile::exists(page))
            return QLatin1String("qrc") + page;
    }
    // Each program's help starts at its own page ("Brimlet.hlp" -> brimlet.html); Tavrel's
    // is the contents page.
    const QString own = QStringLiteral(":/help/%1.html").arg(QFileInfo(helpFile).completeBaseName().toLower());
    if (!helpFile.startsWith(QLatin1String("Tavrel"), Qt::CaseInsensitive) && QFile::exists(own))
        return QLatin1String("qrc") + own;
    return QStringLiteral("qrc:/help/index.html");
}

void showIndex(const QString& helpFile, QWidget* owner)
{
    open(helpFile, pageFor(helpFile, 0), owner);
}

void showContext(const QString& helpFile, long context, QWidget* owner)
{
    open(helpFile, pageFor(helpFile, context), owner);
}

long contextOf(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property(kContextProperty);
        // A stored 0 counts as no context, so the search goes on to the parent.
        if (v.isValid() && v.toLongLong() != 0)
            return static_cast<long>(v.toLongLong());
    }
    return 0;
}

void setContext(QWidget* w, long context)
{
    if (w)
        w->setProperty(kContextProperty, QVariant::fromValue<qlonglong>(context));
}

bool isHelpWindow(const QWidget* w)
{
    return w && w == g_browser.data();
}

void setViewer(Viewer viewer)
{
    g_viewer = viewer;
}
}
