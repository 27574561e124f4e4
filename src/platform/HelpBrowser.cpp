/*
 * A help window with back, forward and home actions, a search row, and a vertical splitter that
 * holds a results list above a QTextBrowser page. Pressing Return runs HelpSearch::find and fills
 * the list with page titles, each item carrying its page URL under Qt::UserRole. Activating or
 * clicking an item opens that page in the view. The view's history decides whether back and
 * forward are enabled, and home is enabled only while setHome has given a valid URL.
 */
#include "HelpBrowser.h"
#include "HelpSearch.h"
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

HelpBrowser::HelpBrowser(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpBrowser"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("HelpToolBar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each action gets its icon from the current style, its shortcut, and a tooltip that adds the
    // shortcut in the platform's notation after the text.
    const auto add = [this, toolbar](const char* name, const QString& text, QStyle::StandardPixmap icon,
                                     const QKeySequence& key) {
        QAction* a = toolbar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        return a;
    };
    m_back = add("actBack", QStringLiteral("Back"), QStyle::SP_ArrowBack, QKeySequence::Back);
    m_forward = add("actForward", QStringLiteral("Forward"), QStyle::SP_ArrowForward, QKeySequence::Forward);
    m_homeAction = add("actHome", QStringLiteral("Home"), QStyle::SP_DirHomeIcon, QKeySequence(Qt::ALT | Qt::Key_Home));

    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setPlaceholderText(QStringLiteral("Words to find in the help"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);

    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_results->setAccessibleName(QStringLiteral("Pages found"));
    // The list stays hidden until a search leaves at least one row in it.
    m_results->hide();

    m_view = new QTextBrowser(this);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAccessibleName(QStringLiteral("Help page"));
    m_view->setOpenExternalLinks(true);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_results);
    splitter->addWidget(m_view);
    // The page gets most of the room; the results list a few lines.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // These are only the starting sizes; the stretch factors above decide who gains on later
    // resizes.
    splitter->setSizes({130, 400});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(toolbar);
    layout->addLayout(searchRow);
    layout->addWidget(splitter, 1);

    connect(m_back, &QAction::triggered, m_view, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_view, &QTextBrowser::forward);
    // m_home is read when the action fires, so a later setHome takes effect without reconnecting.
    connect(m_homeAction, &QAction::triggered, this, [this] { showPage(m_home); });
    // Back and forward are re-enabled or disabled each time the view's history moves.
    connect(m_view, &QTextBrowser::historyChanged, this, &HelpBrowser::updateActions);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(m_search->text()); });
    connect(m_results, &QListWidget::itemActivated, this, &HelpBrowser::openResult);
    // Both signals open the item, so a click, Enter or a double click each work; a repeat open is
    // harmless because showPage skips the page already shown.
    connect(m_results, &QListWidget::itemClicked, this, &HelpBrowser::openResult);
    setTabOrder(m_search, m_results);
    setTabOrder(m_results, m_view);
    // With no home and no history yet, all three actions start disabled.
    updateActions();
}

void HelpBrowser::setHome(const QUrl& home)
{
    m_home = home;
    // The home action's enabled state depends on this URL being valid, so it is refreshed here.
    updateActions();
}

void HelpBrowser::showPage(const QUrl& page)
{
    // An invalid URL is ignored, and the page already shown is not set again.
    if (page.isValid() && page != m_view->source())
        m_view->setSource(page);
}

QUrl HelpBrowser::page() const { return m_view->source(); }

void HelpBrowser::search(const QString& words)
{
    // Keeps the box in step when search is called from code, without rewriting text the user just
    // entered.
    if (m_search->text() != words)
        m_search->setText(words);
    m_results->clear();
    const QList<HelpSearch::Hit> hits = HelpSearch::find(words);
    for (const HelpSearch::Hit& hit : hits) {
        auto* item = new QListWidgetItem(hit.title, m_results);
        item->setData(Qt::UserRole, hit.page);
    }
    // The no-hit message has no UserRole data, so opening it does nothing; blank or
    // whitespace-only words leave the list empty and hidden.
    if (hits.isEmpty() && !words.trimmed().isEmpty())
        new QListWidgetItem(QStringLiteral("No page holds \"%1\".").arg(words.trimmed()), m_results);
    m_results->setVisible(m_results->count() > 0);
    // Only a real hit is preselected, so a keyboard user can open it at once.
    if (!hits.isEmpty())
        m_results->setCurrentRow(0);
}

void HelpBrowser::keyPressEvent(QKeyEvent* event)
{
    // Escape empties the search first, then closes the window.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The first Escape clears the search and hides the list, then moves focus to the page; the
    // next one closes the window.
    if (m_results->isVisible() || !m_search->text().isEmpty()) {
        m_search->clear();
        m_results->clear();
        m_results->hide();
        m_view->setFocus();
    } else {
        close();
    }
}

void HelpBrowser::openResult()
{
    const QListWidgetItem* item = m_results->currentItem();
    // No current item, or an item without a page, gives an empty string, and nothing opens.
    const QString page = item ? item->data(Qt::UserRole).toString() : QString();
    if (!page.isEmpty())
        showPage(QUrl(page));
}

void HelpBrowser::updateActions()
{
    m_back->setEnabled(m_view->isBackwardAvailable());
    m_forward->setEnabled(m_view->isForwardAvailable());
    m_homeAction->setEnabled(m_home.isValid());
}
