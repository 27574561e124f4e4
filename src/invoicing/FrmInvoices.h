#pragma once
#include "InvoiceCalculation.h"
#include <QDialog>
#include <functional>
#include <vector>

class InvoiceLineGrid;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;

// The window in which one invoice is written or changed: customer, number, date,
// discount and tax in the header, lines in the grid, totals below. The invoice list opens
// it with InvoiceNew or InvoicePick (both return when it closes) and then reads DataChanged.
class FrmInvoices : public QDialog
{
    Q_OBJECT
public:
    explicit FrmInvoices(QWidget* parent = nullptr);
    ~FrmInvoices() override;

    // True after an invoice was saved or deleted; false after a failed save or a refused
    // delete. The invoice list refills itself when it is true.
    bool DataChanged = false;

    void InvoiceNew();
    // Opens the stored invoice; nothing happens for -99 (no row selected).
    void InvoicePick(long InvoiceId);
    bool InvoiceOpen(long InvoiceId);
    // Asks first; true when the invoice was deleted. The window is not shown.
    bool InvoiceDelete(long InvoiceId);
    bool InvoiceSave();
    bool RowsValidate();

    // The look-ups: the id chosen, -99 for none. They open the editor's own pick list;
    // tests put something else in their place.
    std::function<long()> pickCustomer;
    std::function<long()> pickProduct;

    enum class Mode { None, New, Opened };
    Mode editMode() const { return EditMode; }
    InvoiceLineGrid* grid() const { return m_grid; }

public slots:
    void reject() override;   // Esc: closes as the close box does

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildClientArea();
    void InvoiceWindowClear();
    bool InvoiceShow(long InvoiceId);
    void CustomerShow();
    void InvoiceCustomerPick();
    void ProductPick();
    void ChangedSet(bool changed);
    void LineEditingEnable(bool enabled);
    void FieldLengthsSet();
    void TotalsRecalc();
    bool InvoiceValidate();
    void ReadOnlySet();
    void ButtonClick(const QString& key);
    void Print();
    void PrintPreview();
    void helpAsked();
    // The history of the invoice shown, with its undo.
    void HistoryShow();
    void taxCaptionSet(bool accelerator);
    void taxCaptionSet();
    double amountDue() const;   // invoice total less payments, in cents
    void ChkCalcTax_Click();
    void TxtInvoiceNumber_Change();
    void TxtInvoiceNumber_Leave();
    void txtDiscount_Change();
    void rowButtonClicked(int row);
    std::vector<GridLine> gridLines() const;
    void watchKeys(QWidget* w);

    QToolBar* TbToolBar = nullptr;
    QStatusBar* SbStatusBar = nullptr;
    QWidget* ClientArea = nullptr;
    QLabel* LblCustomerRef = nullptr;
    QLabel* LblCustomerName = nullptr;
    QLabel* LblPaymentTerms = nullptr;
    QLabel* LblAccountBalance = nullptr;
    QLabel* LblCreditLimit = nullptr;
    QLineEdit* TxtInvoiceNumber = nullptr;
    QLineEdit* TxtInvoiceDate = nullptr;
    QLineEdit* txtDiscount = nullptr;
    QCheckBox* ChkCalcTax = nullptr;
    QLabel* LblAmountPaid = nullptr;
    QLabel* LblAmountDue = nullptr;
    QLabel* LblSubTotal = nullptr;
    QLabel* LblTax = nullptr;
    QLabel* LblTotaltax = nullptr;
    QLabel* LblInvoiceTotal = nullptr;
    InvoiceLineGrid* m_grid = nullptr;

    QMenu* MnuFile = nullptr;
    QAction* MnuSave = nullptr;
    QAction* MnuPrint = nullptr;
    QAction* MnuPrintPreview = nullptr;
    QAction* MnuPickaProduct = nullptr;
    QAction* MnuPickaCustomer = nullptr;
    QAction* MnuHistory = nullptr;
    QAction* MnuHelp = nullptr;
    QAction* MnuClose = nullptr;
    QMenu* MnuLineActions = nullptr;
    QAction* MnuDeleteThisLine = nullptr;
    QAction* MnuInsertNewLineHere = nullptr;
    QAction* MnuClearThisLine = nullptr;

    Mode EditMode = Mode::None;
    bool m_readOnly = false;
    bool m_filling = false;   // the window is setting its own boxes
    double m_offeredNumber = 0;   // the number a new invoice was offered
    // A new invoice whose number is still the one offered: it takes the company's next number.
    bool takesNextNumber() const;
    bool m_taxAccelerator = true;
    bool m_numberLeft = false;   // the number box was left holding no number; not yet said
};
