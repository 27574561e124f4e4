#pragma once
#include "database/company/CompanyHistory.h"
#include <QDialog>

class HistoryListModel;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QTreeWidget;

// File > History: the changes made to the open company, newest first, each with the rows it
// wrote before and after, and the undo of one.
class FrmHistory : public QDialog
{
public:
    // `record` ("Customer GREEN01") names the row of `filter`, when the window shows the
    // history of one record.
    explicit FrmHistory(QWidget* parent, const CompanyHistory::Filter& filter = {}, const QString& record = QString());

    // Shows the window over `parent` until it is closed; true when an undo changed the
    // company's data, so the caller shows it again.
    static bool showHistory(QWidget* parent, const CompanyHistory::Filter& filter = {}, const QString& record = QString());

    // The history of one record (`table`'s row `key`, named `record` as "Customer GREEN01"),
    // as showHistory shows it.
    static bool showRecord(QWidget* parent, const QString& table, qint64 key, const QString& record);

    // A "Histor&y" button for a record's window, put in its row of buttons before OK.
    static QPushButton* addButton(QHBoxLayout* row, QWidget* window);

    HistoryListModel* model() const { return m_model; }
    // Undoes the selected change after asking; false when nothing was undone.
    bool undoSelected();

private:
    void reload();
    void showSelected();
    CompanyHistory::Filter filter() const;

    CompanyHistory::Filter m_fixed;   // the record the window was opened for
    QLineEdit* m_search = nullptr;
    QComboBox* m_kind = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_record = nullptr;
    QPushButton* m_showAll = nullptr;
    QTableView* m_list = nullptr;
    HistoryListModel* m_model = nullptr;
    QTreeWidget* m_rows = nullptr;
    QPushButton* m_undo = nullptr;
    QTimer* m_searchDelay = nullptr;
    bool m_changed = false;
};
