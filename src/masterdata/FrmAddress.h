#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Edits one address row, or creates one; the opener sets AddressId and the caption before
// exec() and reads AddressId back afterwards (the new key when a row was created).
class FrmAddress : public QDialog
{
    Q_OBJECT
public:
    explicit FrmAddress(QWidget* parent = nullptr);

    long AddressId = 0;
    bool DataChanged = false;   // a row was written

    // Loads the address of AddressId into the boxes (also done when the window is shown).
    void load();

public slots:
    void reject() override;   // Cancel, Esc and the close box all come here

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CmdOk_Click();
    void CmdHelp_Click();
    bool AddressSave();
    QLineEdit* box(const char* name);

    bool FieldsChanged = false;
    bool m_loading = false;
    QList<QLineEdit*> m_boxes;
    qint64 m_version = 0;   // the address's version when its boxes were filled
};
