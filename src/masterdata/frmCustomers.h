#pragma once
#include <QDialog>
#include <QString>
#include <functional>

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
    // Asks first; true when the customer was deleted. The window is not shown.
    bool CustomerDelete(long CustomerId);

    // Looks up a payment term: true with its id and text when one was picked.
    std::function<bool(long& id, QString& text)> pickPaymentTerm;
};
