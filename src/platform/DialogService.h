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

class DialogService
{
public:
    virtual ~DialogService() = default;
    // Returns the chosen path, or an empty string when the user cancelled.
    virtual QString openFile(QWidget* owner, const FileDialogRequest& request) = 0;
    virtual QString saveFile(QWidget* owner, const FileDialogRequest& request) = 0;
};

DialogService& dialogService();
void setDialogService(DialogService* service);   // nullptr restores the real dialogs

// Test double: answers from a queue of paths ("" = cancel) and records the requests.
class ScriptedDialogs : public DialogService
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;   // restores the real dialogs
    QString openFile(QWidget* owner, const FileDialogRequest& request) override;
    QString saveFile(QWidget* owner, const FileDialogRequest& request) override;
    QQueue<QString> answers;
    QList<FileDialogRequest> requests;
};

// "Data Files (*.tvl)|*.tvl" -> "Data Files (*.tvl)"
QString qtFilterFromPipes(const QString& pipes);

// While the program shows the hourglass, a modal dialog or message box that asks the user
// shows the ordinary pointer, and the hourglass comes back when it closes. Watches the
// whole application from the first call on; later calls change nothing.
void arrowOverModalDialogs();
