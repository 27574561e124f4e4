#pragma once
#include <QDialog>
#include <memory>

class QCheckBox;
class QLineEdit;
class Recordset;

// Edits one product at a time. The opener calls ProductNew or ProductPick, which return
// when the window has closed, then reads DataChanged to know whether to refill its list.
class FrmProducts : public QDialog
{
    Q_OBJECT
public:
    explicit FrmProducts(QWidget* parent = nullptr);
    ~FrmProducts() override;

    // True once a save has started writing or a delete was confirmed; false again when
    // the user discards changes on closing.
    bool DataChanged = false;

    void ProductNew();
    // Shows the product when it is listed; otherwise returns at once.
    void ProductPick(long productId);
    // Asks first; true when the product was deleted. The window is not shown.
    bool ProductDelete(long productId);

    // Checks the boxes and copies them into CurrentProduct; on a failure the message is
    // shown and the focus is on the offending box.
    bool ProductValidate();
    // Validates and writes CurrentProduct in one transaction.
    bool ProductSave();

public slots:
    void reject() override;   // Cancel, Esc and the close box all come here

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { New, Existing };

    void ProductShow();
    void CmdDefault_Click();
    void CmdOk_Click();
    void CmdHistory_Click();
    void CmdHelp_Click();
    // Shows the current product in the boxes; false when that failed (told already).
    bool ProductFieldsFill();
    void ChkTaxable_Click();

    QLineEdit* txtProductName = nullptr;
    QLineEdit* txtProductRef = nullptr;
    QLineEdit* TxtUnitPrice = nullptr;
    QCheckBox* ChkTaxable = nullptr;

    Mode EditMode = Mode::New;
    bool FieldsChanged = false;
    bool m_filling = false;   // the boxes are being set from CurrentProduct
    std::unique_ptr<Recordset> ProductsTable;
};
