#pragma once
#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

// Asks for the period of a report or of the purge: a preset worked out from today, a typed
// range or none; the last choice is remembered per caller (the report id).
class FrmDateRange : public QDialog
{
    Q_OBJECT
public:
    explicit FrmDateRange(QWidget* parent = nullptr);

    // The period of the last OK, kept between openings; both empty for no range.
    static inline QString DateFrom;
    static inline QString DateTo;
    static inline bool DateRangeAccepted = false;

    // Shows the dialog modally; true when the user pressed OK. An empty Title takes the
    // owner's caption; DefaultButton 256 makes Cancel the default, 512 Help, else OK.
    bool GetDateRange(QWidget* owner, long ReportID, const QString& Title, long HelpId, long DefaultButton);

    // "Today" for the presets; tests pin it.
    QDate today = QDate::currentDate();

public slots:
    void reject() override;   // Cancel, Esc and the close box

private:
    void CustomDatesRead();
    void AssignDateRange();
    void CboDateRange_Click();
    void CmdOk_Click();
    bool DateBoxValidate(QLineEdit* box);
    QString section() const;

    QComboBox* CboDateRange = nullptr;
    QLineEdit* txtDateFrom = nullptr;
    QLineEdit* txtDateTo = nullptr;
    long m_reportId = 0;
    int m_code = 0;
};
