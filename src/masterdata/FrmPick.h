#pragma once
#include "PickListData.h"
#include <QDialog>
#include <QList>
#include <QTimer>
#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QToolBar;
class QLabel;
class QLineEdit;
class PickListModel;
class PickListView;

// The one browse-and-pick list: invoices (1), payments by customer (3), customers (4),
// products (5) or payment terms (8). In look-up mode it is shown modally and the caller
// reads ItemId afterwards; in browse mode it is modeless and works on the rows.
class FrmPick : public QDialog
{
    Q_OBJECT
public:
    explicit FrmPick(QWidget* parent = nullptr);
    ~FrmPick() override;

    // The result of a pick; they keep their values after the window has closed.
    long ItemId = -99;
    QString ItemText;
    long ItemId2 = -99;

    // Starts from a fresh list of the type. Look-up mode returns when the window closes.
    bool PickItems(int ItemRecordType, bool LookUpmode, bool DataMaintenanceAllowed = true);
    // Selects row ItemNo (1-based, in the order shown) and takes its ids and text.
    void ItemSelect(int ItemNo);
    // Saves the list's settings and closes it; nothing happens when it is not loaded.
    void Unload();
    bool isLoaded() const { return m_loaded; }

    void Add();
    void Update();
    void Delete();
    void Print();

    // Asks for a payment term: returns the text typed, empty for Cancel. Tests replace it.
    using InputHook = std::function<QString(const QString& prompt, const QString& title, const QString& defaultText)>;
    static void setInputHook(InputHook hook);

public slots:
    void reject() override;   // Esc: the Close button

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    void fill();
    void ListClear();
    void ColumnWidthsSave();
    void ColumnWidthsLoad();
    // Widths that show the headings and the first screen of rows uncut; stored widths win.
    void ColumnWidthsFit();
    void applySort();
    void takeRow(int viewRow);
    void refillWhen(bool changed);
    // Reads the rows again after another user changed them.
    void refreshForOthers();
    void CmdOk_Click();
    void CmdCancel_Click();
    void ColumnClick(int column);
    void ChkGrid_Click();
    void ButtonClick(const QString& key);
    void helpAsked();
    QAction* toolButton(const char* key) const;

    // The search box: the list shows the rows that contain what is typed.
    void searchChanged();
    // Rows the search found after the keystroke were added to the list.
    void searchFoundMore();
    // The row a search chooses: the one chosen before it while it is in the list, else the first.
    void searchChoose();
    void foundShow();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QToolBar* TbToolBar = nullptr;
    QLineEdit* TxtSearch = nullptr;
    QLabel* LblFound = nullptr;
    PickListView* LstvItems = nullptr;
    PickListModel* m_model = nullptr;
    QCheckBox* ChkGrid = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;
    QPushButton* CmdHelp = nullptr;
    QMenu* MnuFile = nullptr;
    QAction* MnuAddNew = nullptr;
    QAction* MnuUpdate = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* MnuPrint = nullptr;
    QAction* MnuHelp = nullptr;
    QAction* MnuClose = nullptr;

    int m_itemType = 0;
    bool m_lookUp = false;
    bool m_loaded = false;
    PickListData::TypeInfo m_info;
    PickListData::Sort m_sort;
    QList<int> m_fitted;   // the widths ColumnWidthsFit gave, in pixels
    long m_searchWanted = -99;   // the row chosen when the search text last changed
    long m_searchChose = -99;    // the row the search chose then
    QTimer m_othersChanged;       // another user changed what the list shows
};

// The window opened by the main menu, the company details and the report window.
FrmPick& DefaultPick();
// The default window when it has been made, else nullptr (the main window only closes it).
FrmPick* DefaultPickIfMade();
// The one the invoice editor uses, so a look-up from an invoice leaves the invoice list alone.
extern FrmPick* PickList;
