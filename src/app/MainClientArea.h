#pragma once
#include <QWidget>

// The white working area of the main window: the company logo sits at its top left;
// the company's name and a short hint on where to start are drawn faintly in its middle.
class MainClientArea : public QWidget
{
    Q_OBJECT
public:
    explicit MainClientArea(QWidget* parent = nullptr);
    void setCompany(const QString& name);   // empty: no database open
    const QString& company() const { return m_company; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_company;
};
