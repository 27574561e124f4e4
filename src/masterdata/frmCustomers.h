#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class Recordset;

// Edits one customer at a time. The opener calls CustomerNew or CustomerPick, which
// return when the window has closed, then reads DataChanged to know whether to refill
// its list.
class frmCustomers : public QDialog
{
    Q_OBJECT
public:
    explicit frmCustomers(QWidget* parent = nullptr);
    ~frmCustomers() override;

    // True once a save has started writing or a delete was confirmed; false again when
    // the user discards changes on closing.
    bool DataChanged = false;

    void CustomerNew();
    // Shows the customer when it is listed; otherwise returns at once.
    void CustomerPick(long CustomerId);
    // Refuses a customer with invoices (or whose invoices cannot be counted); otherwise
    // asks first. True when the customer was deleted. The window is not shown.
    bool CustomerDelete(long CustomerId);

    // Checks the boxes and copies them into CurrentCustomer; on a failure the message is
    // shown and the focus is on the offending box.
    bool CustomerValidate();
    // Validates and writes CurrentCustomer in one transaction.
    bool CustomerSave();

    // Looks up a payment term: true with its id and text when one was picked. Replaced
    // by the opener (the pick list in look-up mode) and by tests.
    std::function<bool(long& id, QString& text)> pickPaymentTerm;
    // Edits the address of addressId (0: a new one) in a window of that caption and
    // returns the address's id afterwards (the new key, or addressId unchanged).
    std::function<long(long addressId, const QString& caption)> editAddress;

public slots:
    void reject() override;   // Cancel, Esc and the close box all come here

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { New, Existing };

    void CustomerFieldsFill();
    void AddressShow(long addressId, QLabel* address, QLabel* contact);
    void CmdDefault_Click();
    void CmdPterms_Click();
    void CmdBilladdress_Click();
    void CmdShipAddress_Click();
    void CmdOk_Click();
    void CmdHistory_Click();
    void CmdHelp_Click();

    QLineEdit* txtCustomerName = nullptr;
    QLineEdit* txtCustomerRef = nullptr;
    QLineEdit* txtCreditLimit = nullptr;
    QLineEdit* txtDiscount = nullptr;
    QLabel* LblPterm = nullptr;
    QLabel* LblBillingAddress = nullptr;
    QLabel* LblBillingContact = nullptr;
    QLabel* lblShippingAddress = nullptr;
    QLabel* LblShippingContact = nullptr;

    Mode EditMode = Mode::New;
    bool FieldsChanged = false;
    bool m_filling = false;   // the boxes are being set from CurrentCustomer
    std::unique_ptr<Recordset> CustomersTable;
};
