#pragma once
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress box of a long run of statements: "Statement 3 of 120", with Cancel, which
// stops the run between two statements; the run is then abandoned whole. Shown only for runs of more than one customer,
// and only when the run takes a moment.
class RunProgress
{
public:
    RunProgress(QWidget* parent, int total, const QString& title);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // What the layout calls after each statement; false once the user cancelled.
    std::function<bool(int done, int total)> callback();
    bool wasCancelled() const;
    // True when the run shows the box, so the user may cancel it.
    bool cancellable() const { return bool(m_dialog); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
