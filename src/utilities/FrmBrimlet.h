#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class Database;
class QAction;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class Workspace;
namespace DatabaseTasks {
struct Outcome;
}

// Brimlet's one window: picks a company database file (or a server address) and compacts it, repairs it or
// writes a report of its properties. Remembers the last file between runs.
class FrmBrimlet : public QMainWindow
{
    Q_OBJECT

public:
    explicit FrmBrimlet(QWidget* parent = nullptr);
    ~FrmBrimlet() override;

    // The selected database file; empty when none.
    QString DatabasePath;
    // Its length in bytes as of the last Initialize.
    qint64 DatabaseSize = 0;
    std::shared_ptr<Workspace> WrkJet;
    std::shared_ptr<Database> dbsUtils;

    // Shows the written report; the user's text editor unless replaced (tests do).
    std::function<void(const QString& file)> openReport;

    bool DatabaseSelect();
    bool DatabaseOpen();
    bool DatabaseCompact();
    bool DatabaseRepair();
    void DatabaseReport();
    // Makes `path` the selected database and remembers it, as a choice in the open dialog or
    // a file named on the command line does; then clears what interrupted work left beside it.
    void DatabaseSet(const QString& path);
    // Removes what an interrupted compaction or repair left beside the selected file and
    // tells the user, with any backup copy kept and its date.
    void LeftoversTell();
    // Makes the company at a server address (typed in the window's field) the selected
    // one; anything else is refused with a message and the selection stays.
    bool ServerSelect(const QString& address);
    // Asks the server user's password while the server wants one, kept for this run only;
    // false when the user gives up.
    bool serverLetsIn(const QString& address);
    static bool isServer(const QString& name);

    void Initialize();
    void FormTitle();
    void FormatToolBar(QToolBar* toolbar);
    void FormatStatusBar(QStatusBar* statusBar);
    void SysMessage(const QString& text);
    void TbToolBar_ButtonClick(const QString& key);
    void HelpContents();

    static bool FileExists(const QString& fileName);
    // The file's length in bytes; -1 when it cannot be read.
    static qint64 FileLength(const QString& filePath);
    // The file name part of a path, after the last "/" or "\".
    static QString GetBasename(const QString& fullpath);
    // Whole number with the regional digit grouping; 0 gives an empty text.
    static QString GroupedNumber(qint64 value);
    // Where the report is written: "Brimle.txt" in the program's folder, or the user's
    // data folder when the program's folder cannot be written.
    static QString ReportPath();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Shows how an operation ended: the status panel and the message box.
    void tell(const DatabaseTasks::Outcome& outcome);
    void buildMenus();
    void placeWindow();
    void Load();
    QLabel* panel(const char* key) const;
    void showSize(qint64 size);

    QToolBar* TbToolBar = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuRepair = nullptr;
    QAction* mnuCompact = nullptr;
    QAction* mnuReport = nullptr;
    QLineEdit* txtServer = nullptr;
};
