#pragma once
#include "ReportQuery.h"
#include "payments/Receivables.h"
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class ReportTextView;
class QPushButton;
class QToolBar;
class QStatusBar;
class QWidget;
class Recordset;

// The report window: choose a report, a sort order, optionally one customer and a period;
// the report is spooled to a text file in the program's folder and shown, and from there
// re-sorted, printed, opened in the text editor or exported.
class FrmReports : public QDialog
{
    Q_OBJECT
public:
    explicit FrmReports(QWidget* parent = nullptr);
    ~FrmReports() override;

    // What the window asks of others; tests replace them.
    std::function<bool(FrmReports&)> askDateRange;     // the period dialog; false: cancelled
    std::function<long()> pickCustomer;                 // a customer id, -99 for none
    std::function<void()> statements;                   // the statement dialog for all customers
    std::function<bool(const QString& file)> openInEditor;
    // The export dialog: false when abandoned, else the file, separator and header choice.
    std::function<bool(QString& path, QString& separator, bool& header)> askExport;

    void ReportSpool(bool RequestDateRange);
    void ReportDisplay(const QString& text);

    QString ReportType = QStringLiteral("1");
    QString SortOrder = ReportQuery::kNoSortOrder;
    QString ReportFile;
    long SelectedCustomerId = 0;
    QString ReportName, DateCaption, CustomerCaption;
    // "Today" of the report heading.
    QDate today = QDate::currentDate();

    bool reportShown() const;

public slots:
    void reject() override;   // Esc: as Exit

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildClientArea();
    void LoadControls();
    void LoadSearchList(int type);
    void ReportTitle(const QDate& from, const QDate& to);
    bool isAged() const;
    void AgedSpool();
    void ReportViewSet(bool shown);
    void ReportCustomerSelect();
    void CboReports_Click();
    void CboSrt_Click();
    void CmdOk_Click();
    void Print();
    void PrintPreview();
    void OpenWithNotepad();
    void ExportData();
    void Exit();
    void ButtonClick(const QString& key);
    QString section() const;

    QToolBar* TbToolbar = nullptr;
    QComboBox* CboSrt = nullptr;
    QAction* m_sortAction = nullptr;
    QStatusBar* SBStatusBar = nullptr;
    QWidget* ClientArea = nullptr;
    QWidget* FraReports = nullptr;
    QListWidget* CboReports = nullptr;
    QCheckBox* ChkOpenItems = nullptr;
    QCheckBox* ChkAgeFromInvoiceDate = nullptr;
    QCheckBox* ChkAgedItems = nullptr;
    ReportTextView* TxtReport = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuPreview = nullptr;
    QAction* mnuNotepad = nullptr;
    QAction* mnuSelectCustomer = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuExit = nullptr;

    QList<ReportQuery::SortOption> SortOptions;
    // The shown report's query and how many rows it read, for Export Data.
    ReportQuery::Query ShownQuery;
    qint64 ShownRows = 0;
    // The aged receivables shown, for Export Data.
    std::vector<Receivables::CustomerAgeing> AgedRows;
    QDate AgedAsAt;   // the day they are as at, which names the printed report
    bool m_loading = false;
};
