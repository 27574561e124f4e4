#pragma once
#include <QDialog>
#include <QTimer>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QToolBar;
class QWidget;

// Receives one payment from one customer and spreads it over the customer's invoices.
// The payments list opens it with CustomerPick, which returns when it closes.
class FrmPayments : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRows = 10;   // invoice rows in view; more scroll

    explicit FrmPayments(QWidget* parent = nullptr);
    ~FrmPayments() override;

    // Stays false: posting changes nothing the payments list shows.
    bool DataChanged = false;

    // Shows the customer's invoices and the window; nothing happens for -99.
    void CustomerPick(long CustomerId);
    // Loads the customer into the window without showing it.
    bool CustomerOpen(long CustomerId);

    void PaymentsPost();
    void PaymentsAutoFill();

    // The controls of grid row n (0..9), for those who drive the window.
    QPushButton* rowButton(int n) const { return m_rows[n].button; }
    QLabel* rowLabel(int n, int column) const;   // 0 number, 1 status, 2 date, 3 sale, 4 unpaid
    QLineEdit* paidBox(int n) const { return m_rows[n].paid; }
    QScrollBar* scrollBar() const { return VScroll; }
    int topRow() const { return TopRow; }

public slots:
    void reject() override;   // Esc closes as Exit does

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the customer's invoices again after another user changed them.
    void refreshForOthers();
    QTimer m_othersChanged;
    struct Row
    {
        QPushButton* button = nullptr;
        QLabel* number = nullptr;
        QLabel* status = nullptr;
        QLabel* date = nullptr;
        QLabel* sale = nullptr;
        QLabel* unpaid = nullptr;
        QLineEdit* paid = nullptr;
    };

    void buildMenus();
    void buildClientArea();
    void CustomerLoad();
    bool InvoicesLoad();
    void PaymentFormClear();
    void PaymentsFetch(int first);
    void RowShow(int n, bool shown);
    void RowClear(int n);
    void RowsHide();
    void RowSelect(int n);
    double AllocationTotalsUpdate();
    void InitializePrintButton(bool enabled);
    void InitializePostButton(bool enabled);
    bool PaymentValidate();
    void PaymentWindowClose();
    void paidEdited(int n);
    void lineClear();
    void scrolled(int value);
    void ChkOpenItems_Click();
    void ButtonClick(const QString& key);
    void StatementPrint();
    void helpAsked();
    int rowOf(QObject* control) const;

    QToolBar* TbToolBar = nullptr;
    QStatusBar* SbStatusBar = nullptr;
    QWidget* ClientArea = nullptr;
    QWidget* FraInvoices = nullptr;
    QLabel* LblCustomerRef = nullptr;
    QLabel* LblCustomerName = nullptr;
    QLabel* LblBalance = nullptr;
    QCheckBox* ChkOpenItems = nullptr;
    QLineEdit* TxtPaymentDate = nullptr;
    QLineEdit* TxtPaymentType = nullptr;
    QLineEdit* TxtPaymentAmount = nullptr;
    QLabel* LblAllocated = nullptr;
    QLabel* LblUnallocated = nullptr;
    QPushButton* CmdAutoFill = nullptr;
    QPushButton* CmdPost = nullptr;
    QScrollBar* VScroll = nullptr;
    Row m_rows[kRows];

    QAction* MnuSave = nullptr;
    QAction* MnuPrint = nullptr;
    QAction* MnuHelp = nullptr;
    QAction* MnuExit = nullptr;
    QMenu* MnuLine = nullptr;
    QAction* MnuLineClear = nullptr;

    int TopRow = 0;
    int m_recordCount = 0;     // invoice rows listed
    long m_invoiceCount = 0;   // every invoice of the customer, whatever the filter
    bool m_loaded = false;
    bool m_activated = false;
    bool AdjustmentEntered = false;
    int m_currentRow = -99;
};
