/*
 * Owns a progress dialog only for runs of more than one item. It hands out a callback that updates
 * the dialog and polls for Cancel. Without a dialog the callback is empty and the run can never
 * report itself cancelled.
 */
#include "RunProgress.h"
#include <QCoreApplication>
#include <QProgressDialog>

RunProgress::RunProgress(QWidget* parent, int total, const QString& title)
{
    if (total <= 1)
        return;
    m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("Laying out %1 statements...").arg(total),
                                                 QStringLiteral("Cancel"), 0, total, parent);
    m_dialog->setObjectName(QStringLiteral("RunProgress"));
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(400);
    // With auto close and reset off, the box stays up and wasCanceled keeps its answer after the
    // last value is set.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

RunProgress::~RunProgress() = default;

std::function<bool(int, int)> RunProgress::callback()
{
    QProgressDialog* dialog = m_dialog.get();
    if (!dialog)
        return {};
    // The lambda holds the raw dialog, so it must not be called after this RunProgress is
    // destroyed.
    return [dialog](int done, int total) {
        dialog->setLabelText(QStringLiteral("Statement %1 of %2").arg(done).arg(total));
        dialog->setValue(done);
        // Handling events here lets a Cancel click be seen between two statements.
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

bool RunProgress::wasCancelled() const
{
    return m_dialog && m_dialog->wasCanceled();
}
