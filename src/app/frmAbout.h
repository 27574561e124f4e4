#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The about box, also shown as the splash window while the program starts.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    // Starts the system information program, or says it is unavailable.
    void StartSysInfo();
    // Reads a value of the system-wide registry file (our stand-in for the system
    // registry): group KeyName (backslashes as separators) under KeyRoot, value SubKeyRef.
    static bool GetKeyValue(long KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

    static constexpr long HKEY_LOCAL_MACHINE = 0x80000002L;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* ImgLogo = nullptr;
};
