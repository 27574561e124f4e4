#pragma once
#include "StatementChoice.h"
#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// "Print Statements": which statement (open items as at a day, today unless another is
// typed, or balance forward over a period), the statement options (open items only, payment
// history, ageing) and printing for one customer or for every customer whose account does
// not balance.
class FrmStatements : public QDialog
{
    Q_OBJECT

public:
    explicit FrmStatements(QWidget* parent = nullptr);

    // Shows the dialog modally for the customer, or for all customers with -99.
    void StatementPrint(long CustomerId);

    // Prints the statements of these customers as one job, or shows them in the preview,
    // over `parent`. A new dialog takes the printer registered with printerSet; unset,
    // nothing is printed.
    using Printer = std::function<void(QWidget* parent, const std::vector<long>& customers, bool preview,
                                       const StatementChoice& choice)>;
    Printer printStatements;
    static void printerSet(Printer printer);

    long customerId() const { return m_customerId; }
    // The statement the boxes ask for; false (said, and the box in error has the focus)
    // when a date is not one or the period ends before it starts.
    bool choiceRead(StatementChoice& choice);

    // Cancel and the close box: the options clicked are taken back.
    void reject() override;

private:
    void load();
    void CmdOk_Click();
    void CmdPreview_Click();
    void CmdHelp_Click();
    // The customers to print: the one chosen, or every unbalanced one whose statement has
    // a row under the options shown ("No stataments to print" when there is none). Empty
    // after a failure, which has been reported.
    std::vector<long> customersToPrint(const StatementChoice& choice);
    bool print(bool preview);

    long m_customerId = -99;
    QRadioButton* OptOpenItem = nullptr;
    QRadioButton* OptBalanceForward = nullptr;
    QLineEdit* TxtAsAt = nullptr;
    QLineEdit* TxtFrom = nullptr;
    QCheckBox* ChkPrintOpenItems = nullptr;
    QCheckBox* ChkPrintPaymentHistory = nullptr;
    std::vector<std::pair<int, QRadioButton*>> OptAgeing;   // days and option, top to bottom
};
