#include "FormParts.h"
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

namespace FormParts {
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QLabel* valueLabel(QWidget* parent, const char* name, bool rightAligned)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QLabel* captioned(QGridLayout* grid, int row, int column, const QString& caption, QWidget* value, int span)
{
    auto* label = new QLabel(caption, value->parentWidget());
    label->setBuddy(value);
    value->setAccessibleName(caption);
    grid->addWidget(label, row, column);
    grid->addWidget(value, row, column + 1, 1, span);
    return label;
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    return f;
}

QAction* toolButton(const QToolBar* toolbar, const char* key)
{
    if (!toolbar)
        return nullptr;
    for (QAction* a : toolbar->actions()) {
        if (a->objectName() == QLatin1String(key))
            return a;
    }
    return nullptr;
}

void statusPanelSet(const QStatusBar* bar, const char* key, const QString& text)
{
    if (auto* l = bar ? bar->findChild<QLabel*>(QString::fromLatin1(key)) : nullptr) {
        l->setText(text);
        l->setMinimumWidth(std::max(l->minimumWidth(), l->sizeHint().width()));
    }
}
}
