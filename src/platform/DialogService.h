#pragma once
#include <QQueue>
#include <QString>
#include <QStringList>

class QWidget;

// File dialogs go through one replaceable service so tests can choose files.
struct FileDialogRequest
{
    QString title;
    QString folder;          // initial folder
    QString proposedName;    // save dialogs: proposed file name
    QString filter;          // Qt form: "Data Files (*.tvl)"
    long helpContext = 0;
    bool confirmOverwrite = true;
};

// A password asked of the user (for a server's login): shown as dots, never kept by the
// dialog once it closes.
struct PasswordRequest
{
    QString title;
    QString prompt;          // what is asked, and why (a refused password's reason first)
    long helpContext = 0;
};

class DialogService
{
public:
    virtual ~DialogService() = default;
    // Returns the chosen path, or an empty string when the user cancelled.
    virtual QString openFile(QWidget* owner, const FileDialogRequest& request) = 0;
    virtual QString saveFile(QWidget* owner, const FileDialogRequest& request) = 0;
    // A folder (request.title and request.folder are used); empty when cancelled.
    virtual QString chooseFolder(QWidget* owner, const FileDialogRequest& request) = 0;
    // True with the password typed, false when the user cancelled.
    virtual bool askPassword(QWidget* owner, const PasswordRequest& request, QString* password) = 0;
};

DialogService& dialogService();
void setDialogService(DialogService* service);   // nullptr restores the real dialogs

// Test double: answers from a queue of paths ("" = cancel) and records the requests;
// passwords likewise from their own queue ("" or none left = cancel).
class ScriptedDialogs : public DialogService
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;   // restores the real dialogs
    QString openFile(QWidget* owner, const FileDialogRequest& request) override;
    QString saveFile(QWidget* owner, const FileDialogRequest& request) override;
    QString chooseFolder(QWidget* owner, const FileDialogRequest& request) override;
    bool askPassword(QWidget* owner, const PasswordRequest& request, QString* password) override;
    QQueue<QString> answers;
    QList<FileDialogRequest> requests;
    QQueue<QString> passwords;
    QList<PasswordRequest> passwordRequests;
};

// "Data Files (*.tvl)|*.tvl" -> "Data Files (*.tvl)"
QString qtFilterFromPipes(const QString& pipes);

// While the program shows the hourglass, a modal dialog or message box that asks the user
// shows the ordinary pointer, and the hourglass comes back when it closes. Watches the
// whole application from the first call on; later calls change nothing.
void arrowOverModalDialogs();
