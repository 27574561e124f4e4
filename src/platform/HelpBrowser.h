#pragma once
#include <QUrl>
#include <QWidget>

class QAction;
class QLineEdit;
class QListWidget;
class QTextBrowser;

// The help window: the page, with back, forward and home, and a search over every page
// whose results open with a click or Enter.
class HelpBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The page Home goes back to (the program's first help page).
    void setHome(const QUrl& home);
    QUrl home() const { return m_home; }
    void showPage(const QUrl& page);
    QUrl page() const;
    // Lists the pages holding every word; the first is selected.
    void search(const QString& words);

    QTextBrowser* view() const { return m_view; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openResult();
    void updateActions();

    QUrl m_home;
    QTextBrowser* m_view = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_results = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QAction* m_homeAction = nullptr;
};
