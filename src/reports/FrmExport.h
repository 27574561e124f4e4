#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

// Asks where to export the shown report, with which separator and whether a header
// record comes first. The values stay readable after the dialog has closed.
class FrmExport : public QDialog
{
    Q_OBJECT
public:
    explicit FrmExport(QWidget* parent = nullptr);

    QString strFilePath;
    QString strSeperator;
    bool blnPrintHeaderRecord = false;

    // Shows the dialog; true when the user pressed OK (Cancel and the close box abandon).
    bool run();

private:
    void CmdBrowse_Click();
    void CmdOk_Click();

    QLineEdit* TxtFilepath = nullptr;
    QLineEdit* txtSeperator = nullptr;
    QCheckBox* ChkIncludeHeader = nullptr;
};
