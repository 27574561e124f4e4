#pragma once
#include <QDialog>

class QLineEdit;

// Asks where a company on a server is: host, port, database and user. It builds the
// server address from them; a password is asked only when the server wants one.
class FrmServerOpen : public QDialog
{
    Q_OBJECT
public:
    static constexpr long kHelpContext = 496;

    explicit FrmServerOpen(QWidget* parent = nullptr);
    // The address the boxes give (without any password).
    QString address() const;

    QLineEdit* txtHost = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtDatabase = nullptr;
    QLineEdit* txtUser = nullptr;

public slots:
    void CmdOk_Click();
};
