// The set-up and prompt routines that every window shares.
#include "Errors.h"
#include "platform/AppInfo.h"
#include "platform/MessageService.h"
#include "Startup.h"
#include "MainWindowBase.h"
#include "platform/Formats.h"
#include "platform/Twips.h"
#include "platform/ValueLabels.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTextEdit>
#include <QPlainTextEdit>

long ToolbarHeight = 0;
long StatusBarHeight = 0;

namespace {
// Set by setMainWindow and null until then; mainWindow returns it.
MainWindowBase* g_mainWindow = nullptr;

const QStringList& imageKeys()
{
    // The image names a toolbar button may use. ToolbarSetup refuses any other, and
    // ImageList::icon loads the icon from the resource named by the lowercased key.
    static const QStringList keys = {
        "ADDNEW", "UPDATE", "SAVE", "PRINT", "CUT", "FIND", "CUSTOMERS", "INVOICES", "PRODUCTS",
        "PAYMENTS", "CLOSE", "REPORTS", "COMPANY", "HELP", "FONTS", "DELETE", "CALC", "lt"};
    return keys;
}

// One toolbar button. key becomes the object name and the action's data, image must be one of
// imageKeys, and tip is both the tooltip and the accessible name.
struct ButtonDef
{
    const char* key;    // nullptr: separator
    const char* image;
    const char* tip;
};

const QHash<int, QList<ButtonDef>>& catalogue()
{
    // Keyed by the toolbar's kind. A kind not listed gets an empty list, and so only the common
    // ending.
    static const QHash<int, QList<ButtonDef>> c = {
        {0, {{"NEW", "ADDNEW", "New Company Database"},
             {"OPEN", "UPDATE", "Open Company Database"},
             {"TB_COMPANY", "COMPANY", "Company Data"},
             {nullptr, nullptr, nullptr},
             {"TB_CUSTOMERS", "CUSTOMERS", "Customer Data"},
             {"TB_PRODUCTS", "PRODUCTS", "Product/Services Data"},
             {"TB_INVOICES", "INVOICES", "Invoices Data"},
             {"TB_PAYMENTS", "PAYMENTS", "Payment Data"},
             {"TB_REPORTS", "REPORTS", "Reports"}}},
        {1, {{"SAVE", "SAVE", "Save"},
             {"INV_PRINT", "PRINT", "Print"},
             {"CUST_PICK", "CUSTOMERS", "Pick a Customer"},
             {"PROD_PICK", "PRODUCTS", "Pick a Product"},
             {"CALC", "CALC", "Calculator"}}},
        {3, {{"PAY_SAVE", "SAVE", "Save/Post Payments"},
             {"PAY_PRINT", "PRINT", "Print Statement"},
             {"CALC", "CALC", "Calculator"}}},
        {6, {{"PRINT", "PRINT", "Print"}}},
        {7, {{"PRINT", "PRINT", "Print"}, {"CUSTOMER", "CUSTOMERS", "Select a Customer"}}},
        {9, {{"ADD", "ADDNEW", "Add New Item"},
             {"UPDATE", "UPDATE", "Update Selected Item"},
             {"DELETE", "DELETE", "Delete Selected Item"},
             {"PRINT", "PRINT", "Print Report for Selected Item"}}},
    };
    return c;
}

const QList<ButtonDef>& commonEnding()
{
    // Appended to every kind: a separator, Close and Help.
    static const QList<ButtonDef> e = {
        {nullptr, nullptr, nullptr}, {"CLOSE", "CLOSE", "Close"}, {"HELP", "HELP", "Help Me!"}};
    return e;
}

// Labels showing amounts are only ever ones the program wrote, so a failed parse simply
// means "not a number" and the colour stays.
QColor activeTitleColour()
{
    // The colour ordinary amounts are drawn in: the application palette's active Highlight colour.
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}
}

MainWindowBase* mainWindow() { return g_mainWindow; }
void setMainWindow(MainWindowBase* w) { g_mainWindow = w; }

namespace ImageList {
bool has(const QString& key) { return imageKeys().contains(key); }
QIcon icon(const QString& key)
{
    if (!has(key))
        return QIcon();
    // E.g. "ADDNEW" loads ":/icons/addnew.svg"; a key not in the list gives an empty icon.
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(key.toLower()));
}
QStringList keys() { return imageKeys(); }
}

void ToolbarSetup(QToolBar* toolbar, int kind)
{
    try {
        // Remove every existing button, so a second call does not double the toolbar.
        const QList<QAction*> old = toolbar->actions();
        // Each action is taken off the toolbar, but only those the toolbar owns are deleted.
        for (auto it = old.crbegin(); it != old.crend(); ++it) {
            toolbar->removeAction(*it);
            if ((*it)->parent() == toolbar)
                delete *it;
        }
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolbar->setIconSize(QSize(24, 24));
        toolbar->setMovable(false);
        toolbar->setFloatable(false);

        // E.g. kind 6 gives Print, a separator, Close and Help.
        QList<ButtonDef> buttons = catalogue().value(kind);
        buttons += commonEnding();
        for (const ButtonDef& b : buttons) {
            if (!b.key) {
                toolbar->addSeparator();
                continue;
            }
            const QString image = QString::fromLatin1(b.image);
            // An unknown image throws, which the catch below reports as STA003; the buttons added
            // before it stay on the toolbar.
            if (!ImageList::has(image))
                throw AppError(35601, QStringLiteral("Element not found"));
            // Owned by the toolbar, so the removal in a later call deletes it.
            auto* action = new QAction(ImageList::icon(image), QString::fromLatin1(b.tip), toolbar);
            action->setObjectName(QString::fromLatin1(b.key));
            action->setToolTip(QString::fromLatin1(b.tip));
            action->setData(QString::fromLatin1(b.key));
            toolbar->addAction(action);
            // The button made for the action gets the same name, and the tip as its accessible
            // name, so it can be found and read out.
            if (QWidget* button = toolbar->widgetForAction(action)) {
                button->setObjectName(QString::fromLatin1(b.key));
                button->setAccessibleName(QString::fromLatin1(b.tip));
            }
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA003"));
    }
}

void StatusBarSetup(QStatusBar* statusBar)
{
    try {
        // Takes away the labels and the clock timer from an earlier call, so the panels are not
        // doubled. Only labels that are direct children are removed.
        const QList<QLabel*> old = statusBar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (auto it = old.crbegin(); it != old.crend(); ++it) {
            statusBar->removeWidget(*it);
            delete *it;
        }
        // The name marks the clock timer so that a later call can find it.
        for (QTimer* t : statusBar->findChildren<QTimer*>(QStringLiteral("DATE_TIMER")))
            delete t;
        // 270 twips converted to pixels for this bar.
        statusBar->setMinimumHeight(Twips::toPixelsY(270, statusBar));

        // Each panel is a sunken label named by its key, with a spoken caption set through
        // ValueLabels, added as a permanent widget. Only STATUS stretches.
        auto panel = [statusBar](const char* key, const QString& spoken, const QString& text, int stretch) {
            auto* l = new QLabel(text, statusBar);
            l->setObjectName(QString::fromLatin1(key));
            ValueLabels::captionSet(l, spoken);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setContentsMargins(4, 0, 4, 0);
            statusBar->addPermanentWidget(l, stretch);
            return l;
        };
        panel("STATUS", QStringLiteral("Status"), QStringLiteral("Press F1 for help"), 1);
        panel("ACTION", QStringLiteral("Action"), QStringLiteral("READY"), 0);
        QLabel* rows = panel("ROWS", QStringLiteral("Lines"), QStringLiteral("0"), 0);
        // The row count starts blank even though it was made with "0".
        rows->clear();
        rows->setMinimumWidth(60);
        QLabel* date = panel("DATE", QStringLiteral("Time"),
                             QLocale().toString(QTime::currentTime(), QLocale::ShortFormat), 0);
        date->setToolTip(Formats::longDate(QDate::currentDate()));
        auto* timer = new QTimer(statusBar);
        timer->setObjectName(QStringLiteral("DATE_TIMER"));
        // The time is refreshed every second. With the label as the connection's context, the
        // connection ends when the label is deleted.
        QObject::connect(timer, &QTimer::timeout, date, [date] {
            date->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
        });
        timer->start(1000);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA002"));
    }
}

void StandardButtonsSetup(QWidget* window, long /*defaultCode*/)
{
    try {
        auto* help = window->findChild<QPushButton*>(QStringLiteral("CmdHelp"));
        auto* cancel = window->findChild<QPushButton*>(QStringLiteral("CmdCancel"));
        auto* ok = window->findChild<QPushButton*>(QStringLiteral("CmdOk"));
        // All three buttons are needed. A missing one throws, which is reported as STA013, and
        // nothing is moved.
        if (!help || !cancel || !ok)
            throw AppError(424, QStringLiteral("Object required"));
        // In twips: buttons 900 by 360, placed 950 apart from right to left, Help 950 in from the
        // right edge and all of them 410 up from the bottom.
        const int w = Twips::toPixelsX(900, window);
        const int h = Twips::toPixelsY(360, window);
        const int step = Twips::toPixelsX(950, window);
        const int x = window->width() - step;
        const int y = window->height() - Twips::toPixelsY(410, window);
        help->setText(QStringLiteral("&Help"));
        help->setGeometry(x, y, w, h);
        cancel->setText(QStringLiteral("&Cancel"));
        cancel->setGeometry(help->x() - step, y, w, h);
        ok->setText(QStringLiteral("&OK"));
        ok->setGeometry(cancel->x() - step, y, w, h);
        ok->setDefault(true);
        ok->setAutoDefault(true);
        // The row comes last in the tab order.
        QWidget* last = nullptr;
        // The last focusable child in findChildren order is taken, and OK is put after it in the
        // tab order.
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (c != ok && c != cancel && c != help && (c->focusPolicy() & Qt::TabFocus))
                last = c;
        }
        if (last)
            QWidget::setTabOrder(last, ok);
        QWidget::setTabOrder(ok, cancel);
        QWidget::setTabOrder(cancel, help);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA013"));
    }
}

void LabelsBackColorSet(QWidget* window)
{
    try {
        // Each label gets the window's background colour in its own palette.
        const QColor back = window->palette().color(QPalette::Window);
        for (QLabel* l : window->findChildren<QLabel*>()) {
            QPalette p = l->palette();
            p.setColor(QPalette::Window, back);
            l->setPalette(p);
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA008"));
    }
}

void AmountColourSet(QLabel* label)
{
    try {
        bool ok = false;
        // Text that is not a number leaves the colour as it is.
        const double value = Formats::parseNumber(label->text(), &ok);
        if (!ok)
            return;
        QPalette p = label->palette();
        // Negative amounts are red; zero and positive ones take the highlight colour.
        p.setColor(QPalette::WindowText, value < 0 ? QColor(0xFF, 0, 0) : activeTitleColour());
        label->setPalette(p);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA011"));
    }
}

void ControlsDisable(QWidget* window)
{
    for (QWidget* c : window->findChildren<QWidget*>()) {
        // Only these kinds of control are disabled; others, such as labels, stay as they are.
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPushButton*>(c) || qobject_cast<QCheckBox*>(c)
            || qobject_cast<QTextEdit*>(c) || qobject_cast<QPlainTextEdit*>(c))
            c->setEnabled(false);
    }
}

void FormFontApply(QWidget* window)
{
    // Every descendant gets the window's font, replacing any font of its own.
    for (QWidget* c : window->findChildren<QWidget*>())
        c->setFont(window->font());
}

int SaveChangesAsk()
{
    try {
        MessageRequest r;
        r.title = QStringLiteral("Request Cancel");
        r.prompt = QStringLiteral("You have made changes. Do you want to save these changes?");
        r.icon = Msg::Icon::Question;
        r.buttons = Msg::Buttons::YesNoCancel;
        r.defaultAnswer = Msg::Yes;
        // Yes, No or Cancel. When the box cannot be shown, the answer is Cancel, so the caller
        // neither saves nor throws the changes away.
        return messageService().show(r);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA001"));
        return Msg::Cancel;
    }
}

int ConfirmAsk(const QString& prompt)
{
    try {
        MessageRequest r;
        r.title = AppInfo::description();
        r.prompt = prompt;
        r.icon = Msg::Icon::Question;
        r.buttons = Msg::Buttons::YesNo;
        // No is the default, and it is also the answer when the box cannot be shown.
        r.defaultAnswer = Msg::No;
        return messageService().show(r);
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("STA005"));
        return Msg::No;
    }
}

void HelpKeySend(QWidget* window)
{
    // Help that cannot be shown is not worth a message over the window that asked for it.
    try {
        // Focus is moved first so the F1 press is handled by this window; sendEvent delivers it at
        // once.
        window->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
    } catch (...) {
    }
}

void CompanyNameShow()
{
    // Does nothing when there is no main window.
    if (MainWindowBase* main = mainWindow())
        main->CompanyNameShow();
}
