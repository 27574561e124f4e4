/*
 * Paints the main window's working area white and draws a large bold title with a hint below it,
 * both in grey and centred as a block. With no company set, the title says that no database is
 * open and the hint names the open and new shortcuts. Otherwise the company name is shown with a
 * hint on where to start. setCompany stores the name and asks for a repaint.
 */
#include "MainClientArea.h"
#include <QPainter>

MainClientArea::MainClientArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ClientArea"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void MainClientArea::setCompany(const QString& name)
{
    m_company = name;
    update();
}

void MainClientArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Text keeps 24 pixels clear of the left and right edges.
    const QRect r = rect().adjusted(24, 0, -24, 0);

    QFont big = font();
    big.setPointSizeF(font().pointSizeF() * 2.0);
    big.setBold(true);
    QFont small = font();

    const QString title = m_company.isEmpty() ? QStringLiteral("No company database is open") : m_company;
    const QString hint = m_company.isEmpty()
        ? QStringLiteral("Open a company database (Ctrl+O) or create a new one (Ctrl+N) from the File menu.")
        : QStringLiteral("Start with Invoices, Customers, Products or Payments on the toolbar or in the File menu.");

    const int titleHeight = QFontMetrics(big).height();
    // The hint gets room for two lines, because it is word-wrapped.
    const int hintHeight = QFontMetrics(small).height() * 2;
    // The title, an 8-pixel gap and the hint are centred as one block: with the centre at 300, a
    // title height of 40 and a hint height of 32, top is 300 - 80/2 = 260.
    const int top = r.center().y() - (titleHeight + 8 + hintHeight) / 2;

    painter.setPen(QColor(0x9a, 0xa5, 0xb1));
    painter.setFont(big);
    painter.drawText(QRect(r.left(), top, r.width(), titleHeight), Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetrics(big).elidedText(title, Qt::ElideRight, r.width()));
    painter.setFont(small);
    painter.drawText(QRect(r.left(), top + titleHeight + 8, r.width(), hintHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, hint);
}
