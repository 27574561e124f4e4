/*
 * Routes every file, folder and password prompt through dialogService(), which returns the
 * installed service or else one static RealDialogs built on Qt dialogs. ScriptedDialogs installs
 * itself when built and uninstalls itself when destroyed if still current; it answers from queues
 * and records each request. A positive help context adds a Help button that opens the executable's
 * .hlp file at that context; file dialogs also get the help key. Once arrowOverModalDialogs
 * installs ModalArrow, it watches every window's show and hide to swap a busy pointer for the
 * arrow while a modal window is up.
 */
#include "DialogService.h"
#include "AppInfo.h"
#include "HelpService.h"
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QWidget>

namespace {
class RealDialogs : public DialogService
{
public:
    QString openFile(QWidget* owner, const FileDialogRequest& request) override
    {
        return run(owner, request, false);
    }
    QString saveFile(QWidget* owner, const FileDialogRequest& request) override
    {
        return run(owner, request, true);
    }
    QString chooseFolder(QWidget* owner, const FileDialogRequest& request) override
    {
        // A folder choice gets no help button. A null owner falls back to the active window, as in
        // the other dialogs.
        return QFileDialog::getExistingDirectory(owner ? owner : QApplication::activeWindow(), request.title,
                                                 request.folder);
    }
    bool askPassword(QWidget* owner, const PasswordRequest& request, QString* password) override
    {
        // The dialog lives on the stack, and its widgets are parented to it, so all are destroyed
        // when the function returns.
        QDialog dialog(owner ? owner : QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("PasswordDialog"));
        dialog.setWindowTitle(request.title);
        auto* grid = new QGridLayout(&dialog);
        auto* prompt = new QLabel(request.prompt, &dialog);
        prompt->setObjectName(QStringLiteral("lblPrompt"));
        prompt->setWordWrap(true);
        // Wide enough for about 50 average characters, so a long prompt wraps instead of making a
        // narrow, tall dialog.
        prompt->setMinimumWidth(prompt->fontMetrics().averageCharWidth() * 50);
        grid->addWidget(prompt, 0, 0, 1, 2);
        auto* caption = new QLabel(QStringLiteral("&Password:"), &dialog);
        auto* box = new QLineEdit(&dialog);
        box->setObjectName(QStringLiteral("txtPassword"));
        box->setEchoMode(QLineEdit::Password);
        box->setAccessibleName(QStringLiteral("Password:"));
        // The buddy makes the caption's &P mnemonic move focus to the password box.
        caption->setBuddy(box);
        grid->addWidget(caption, 1, 0);
        grid->addWidget(box, 1, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        if (request.helpContext > 0) {
            const long context = request.helpContext;
            buttons->addButton(QDialogButtonBox::Help);
            // The dialog is captured by reference. This holds because the connection uses the
            // dialog as its context, so it ends when the dialog is destroyed.
            QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [&dialog, context] {
                HelpService::showContext(AppInfo::exeName() + QStringLiteral(".hlp"), context, &dialog);
            });
        }
        grid->addWidget(buttons, 2, 0, 1, 2);
        box->setFocus();
        // exec blocks in a nested event loop until OK or Cancel. *password is written only on OK,
        // so a cancel leaves the caller's string as it was.
        const bool ok = dialog.exec() == QDialog::Accepted;
        if (ok)
            *password = box->text();
        // The text leaves the box with the dialog; nothing else keeps it.
        box->clear();
        return ok;
    }

private:
    // Shared by open and save. Save mode accepts any name and confirms overwriting unless the
    // request turns that off; open mode accepts only an existing file.
    static QString run(QWidget* owner, const FileDialogRequest& request, bool save)
    {
        QFileDialog dialog(owner ? owner : QApplication::activeWindow(), request.title, request.folder,
                           request.filter);
        if (save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The option is the inverse of the request's flag: confirmOverwrite false sets
            // DontConfirmOverwrite.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
            // The name is used as typed: no extension is added to it.
            if (!request.proposedName.isEmpty())
                dialog.selectFile(request.proposedName);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        if (request.helpContext > 0) {
            const QString helpFile = AppInfo::exeName() + QStringLiteral(".hlp");
            const long context = request.helpContext;
            // The help file name and context are copied into the lambda. The dialog is captured by
            // reference and outlives both connections that use it as context.
            auto showHelp = [&dialog, helpFile, context] { HelpService::showContext(helpFile, context, &dialog); };
            auto* f1 = new QShortcut(QKeySequence::HelpContents, &dialog);
            QObject::connect(f1, &QShortcut::activated, &dialog, showHelp);
            // The desktop's own dialog takes no extra button: ours does.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            // The button box can be found only in the Qt-drawn dialog forced above. When none is
            // found, the help key still works.
            if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
                QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
                help->setObjectName(QStringLiteral("CmdHelp"));
                help->setAutoDefault(false);
                QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, showHelp);
            }
        }
        // A cancel and an accept with no file selected both give an empty string, the service's
        // sign for cancelled.
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QString() : files.first();
    }
};

// Turns the hourglass into the arrow while a modal window is shown, and back when that
// window hides or goes. The pointer is changed rather than stacked, so work that ends its
// own hourglass meanwhile (the wait was only for loading the dialog) leaves the ordinary
// pointer, not a stray arrow or hourglass.
class ModalArrow : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only Show and Hide of top-level windows matter, and returning false lets every event go on
    // to its window.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow())
            return false;
        if (event->type() == QEvent::Show) {
            const QCursor* shown = QApplication::overrideCursor();
            // The arrow goes in only for a modal window not yet tracked, while the override cursor
            // is a wait or busy one; the old shape is stored with the window.
            if (w->isModal() && !m_asking.contains(w) && shown
                && (shown->shape() == Qt::WaitCursor || shown->shape() == Qt::BusyCursor)) {
                m_asking.append({w, shown->shape()});
                QApplication::changeOverrideCursor(Qt::ArrowCursor);
                // Destruction also ends the tracking, so a window that goes without a Hide still
                // gets its pointer restored.
                connect(w, &QObject::destroyed, this, [this](QObject* gone) { done(gone); });
            }
        } else {
            // Any Hide, modal or not, goes to done, which ignores windows it does not track.
            done(w);
        }
        return false;
    }

private:
    struct Asking
    {
        QObject* window;
        Qt::CursorShape before;
        // Lets indexOf find an entry by its window pointer.
        bool operator==(const QObject* w) const { return window == w; }
    };

    void done(QObject* w)
    {
        const qsizetype at = m_asking.indexOf(w);
        if (at < 0)
            return;
        const Qt::CursorShape before = m_asking.takeAt(at).before;
        // The entry is gone, so the destroyed connection is dropped too; a later destruction of a
        // merely hidden window then does nothing here.
        disconnect(w, &QObject::destroyed, this, nullptr);
        // Only the arrow this put there: the work may have ended its hourglass meanwhile.
        const QCursor* shown = QApplication::overrideCursor();
        // If the work replaced the arrow or removed the override cursor while the dialog was up,
        // the pointer is left as the work set it.
        if (shown && shown->shape() == Qt::ArrowCursor)
            QApplication::changeOverrideCursor(before);
    }

    QList<Asking> m_asking;   // the modal windows shown over the hourglass
};

// Built on first use and kept for the life of the program.
RealDialogs& realDialogs()
{
    static RealDialogs dialogs;
    return dialogs;
}

// Null means the real dialogs. It is set by setDialogService and by ScriptedDialogs' constructor
// and destructor.
DialogService* g_dialogs = nullptr;

// Every call is recorded, even when the queue is empty and the answer is an empty string, that is,
// a cancel.
QString nextAnswer(ScriptedDialogs& d, const FileDialogRequest& request)
{
    d.requests.append(request);
    return d.answers.isEmpty() ? QString() : d.answers.dequeue();
}
}

void arrowOverModalDialogs()
{
    static QObject* watcher = nullptr;
    // Without an application nothing is installed and watcher stays null, so a later call can
    // still install the filter. The filter is parented to the application and deleted with it.
    if (watcher || !qApp)
        return;
    watcher = new ModalArrow(qApp);
    qApp->installEventFilter(watcher);
}

DialogService& dialogService()
{
    return g_dialogs ? *g_dialogs : realDialogs();
}

void setDialogService(DialogService* service)
{
    g_dialogs = service;
}

ScriptedDialogs::ScriptedDialogs()
{
    // A ScriptedDialogs replaces the real dialogs as soon as it exists; one created later takes
    // over from an earlier one.
    setDialogService(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Only uninstalls if still current, so destroying a double that was already replaced leaves
    // the current one in place.
    if (g_dialogs == this)
        setDialogService(nullptr);
}

QString ScriptedDialogs::openFile(QWidget*, const FileDialogRequest& request)
{
    return nextAnswer(*this, request);
}

QString ScriptedDialogs::saveFile(QWidget*, const FileDialogRequest& request)
{
    return nextAnswer(*this, request);
}

QString ScriptedDialogs::chooseFolder(QWidget*, const FileDialogRequest& request)
{
    return nextAnswer(*this, request);
}

bool ScriptedDialogs::askPassword(QWidget*, const PasswordRequest& request, QString* password)
{
    passwordRequests.append(request);
    const QString answer = passwords.isEmpty() ? QString() : passwords.dequeue();
    // An empty queued password counts as a cancel, like an empty queue, and leaves *password
    // untouched.
    if (answer.isEmpty())
        return false;
    *password = answer;
    return true;
}

QString qtFilterFromPipes(const QString& pipes)
{
    // Text without a pipe is returned unchanged.
    if (!pipes.contains(QLatin1Char('|')))
        return pipes;   // already a Qt filter (or a bare description)

    // A description's own "(...)" is replaced when it lists patterns, so Qt reads the real ones.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\(([^()]*[*.][^()]*)\\)\\s*$"));
    // Pieces alternate between description and patterns. With an odd count, the last description
    // has no patterns and gets * below.
    const QStringList parts = pipes.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const QString patternText = i + 1 < parts.size() ? parts.at(i + 1) : QString();
        QStringList patterns;
        // Patterns may be split by semicolons, commas or whitespace, and duplicates are dropped.
        for (QString p : patternText.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts)) {
            // "*.*" means every file, with or without a dot in the name.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            if (!patterns.contains(p))
                patterns.append(p);
        }
        if (description.isEmpty() && patterns.isEmpty())
            continue;   // the empty piece after a trailing '|'
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        // The description's own list in parentheses goes when it holds a * or a dot, so the real
        // patterns replace it. For example, Text (*.txt;*.log)|*.txt;*.log|All (*.*)|*.*| becomes
        // Text (*.txt *.log);;All (*).
        description.remove(trailingPatterns);
        const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        filters.append(description.isEmpty() ? list : description + QLatin1Char(' ') + list);
    }
    return filters.join(QStringLiteral(";;"));
}
