#include "ReportFormat.h"
#include "database/Recordset.h"
#include "database/RowScan.h"
#include "platform/AppError.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>
#include <functional>

namespace ReportFormat {
namespace {
const QString kIndent = QStringLiteral("   ");

QString amountText(const QVariant& v)
{
    return v.isNull() ? QString() : Formats::currency(v.toDouble());
}

// Writes lines in UTF-8 with CR LF, in blocks, so a 100,000-row report is not one
// write call per line.
class LineWriter
{
public:
    LineWriter(QIODevice& out, QString* shown) : m_out(out), m_shown(shown)
    {
        if (m_shown)
            m_shown->clear();
    }
    ~LineWriter() = default;
    void line(const QString& text = QString())
    {
        if (m_shown) {
            *m_shown += text;
            *m_shown += QLatin1Char('\n');
        }
        m_buffer += text.toUtf8();
        m_buffer += "\r\n";
        if (m_buffer.size() > (1 << 16))
            flush();
    }
    void flush()
    {
        if (!m_buffer.isEmpty() && m_out.write(m_buffer) != m_buffer.size())
            throw AppError(75, QStringLiteral("The report file cannot be written: ") + m_out.errorString());
        m_buffer.clear();
    }

private:
    QIODevice& m_out;
    QString* m_shown;
    QByteArray m_buffer;
};

// One line of fields, each at least its width. A value wider than its field is written
// whole and moves the later fields right by what it takes, with one blank before the next
// field where its own padding leaves none, so two values never run together. A control
// character of a stored text shows as a blank, so a value never splits or shifts the line.
class FixedLine
{
public:
    explicit FixedLine(const QString& start = kIndent) : m_text(start) {}
    FixedLine& left(const QString& text, int width = kFieldWidth)
    {
        return add(Formats::fixedWidthText(text).leftJustified(width));
    }
    // Cut to the width: the text fields of the report.
    FixedLine& leftCut(const QString& text, int width = kFieldWidth) { return left(text.left(width), width); }
    FixedLine& right(const QString& text, int width = kFieldWidth)
    {
        return add(Formats::fixedWidthText(text).rightJustified(width));
    }
    const QString& text() const { return m_text; }

private:
    FixedLine& add(const QString& field)
    {
        const QChar blank(QLatin1Char(' '));
        if (!m_text.isEmpty() && !field.isEmpty() && m_text.back() != blank && field.front() != blank)
            m_text += blank;
        m_text += field;
        return *this;
    }
    QString m_text;
};

void headingBlock(LineWriter& w, const Heading& h, const QString& title, const QString& headingLine)
{
    w.line();
    w.line();
    w.line(kIndent + Formats::fixedWidthText(h.companyName));
    w.line(kIndent + title + h.dateCaption);
    if (!h.customerCaption.isEmpty())
        w.line(kIndent + QStringLiteral("Customer: ") + Formats::fixedWidthText(h.customerCaption));
    w.line(kIndent + QStringLiteral("As at : ") + Formats::longDate(h.today));
    w.line();
    w.line();
    w.line(headingLine);
}

void endBlock(LineWriter& w, const QString& totals)
{
    w.line();
    w.line(totals);
    w.line();
    w.line(kIndent + QStringLiteral("*** END OF REPORT ***"));
    w.flush();
}

}

QString cellText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return Formats::mediumDate(v.toDate());
    case QMetaType::QDateTime:
        return Formats::mediumDate(v.toDateTime().date());
    case QMetaType::Double:
    case QMetaType::Float:
        return Formats::plain(v.toDouble());
    default:
        return v.toString();
    }
}

QString dateCaption(const QDate& from, const QDate& to)
{
    if (!from.isValid() || !to.isValid())
        return QString();
    return QStringLiteral(" From: ") + Formats::shortDate(from) + QStringLiteral(" To: ") + Formats::shortDate(to);
}

ReportLine ReportAssignHeadings(int type, const QString& taxHeading)
{
    ReportLine l;
    l.InvoiceNumber = QStringLiteral("INVOICE NO");
    l.InvoiceDate = QStringLiteral("INV DATE");
    l.SubTotal = QStringLiteral("INV NET");
    l.TaxTotal = QStringLiteral("INV ") + taxHeading.toUpper();
    l.GrandTotal = QStringLiteral("INV TOTAL");
    l.CustomerRef = QStringLiteral("CUST REF");
    l.PaymentDate = QStringLiteral("PAY DATE");
    l.Amount = type == 0 ? QStringLiteral("AMOUNT DUE") : QStringLiteral("PAY AMOUNT");
    l.PaymentText = type == 0 ? QStringLiteral("PAYMENT TYPE") : QStringLiteral("TEXT");
    return l;
}

Columns::Columns(const std::function<int(const QString&)>& indexOf)
    : InvoiceNumber(indexOf(QStringLiteral("InvoiceNumber"))),
      InvoiceDate(indexOf(QStringLiteral("InvoiceDate"))),
      PaymentDate(indexOf(QStringLiteral("PaymentDate"))),
      CustomerRef(indexOf(QStringLiteral("CustomerRef"))),
      SubTotal(indexOf(QStringLiteral("SubTotal"))),
      TaxTotal(indexOf(QStringLiteral("TaxTotal"))),
      GrandTotal(indexOf(QStringLiteral("GrandTotal"))),
      TotalPayments(indexOf(QStringLiteral("TotalPayments"))),
      PaymentAmount(indexOf(QStringLiteral("PaymentAmount"))),
      PaymentText(indexOf(QStringLiteral("PaymentText")))
{
}

Columns::Columns(const Recordset& rs) : Columns([&rs](const QString& name) { return rs.FieldIndex(name); }) {}

Columns::Columns(const RowScan& rows) : Columns([&rows](const QString& name) { return rows.column(name); }) {}

ReportLine ReportAssign(int type, const Recordset& rs, const Columns& c)
{
    return ReportAssign(type, [&rs](int index) { return rs.Field(index); }, c);
}

ReportLine ReportAssign(int type, const std::function<QVariant(int)>& value, const Columns& c)
{
    const auto field = [&value](int index) { return index < 0 ? QVariant() : value(index); };
    ReportLine l;
    l.InvoiceNumber = cellText(field(c.InvoiceNumber));
    l.InvoiceDate = cellText(field(c.InvoiceDate));
    l.PaymentDate = cellText(field(c.PaymentDate));
    l.CustomerRef = cellText(field(c.CustomerRef));
    l.SubTotal = amountText(field(c.SubTotal));
    l.TaxTotal = amountText(field(c.TaxTotal));
    const QVariant grand = field(c.GrandTotal);
    l.GrandTotal = amountText(grand);
    if (type == 0) {
        // An invoice without recorded payments owes its whole total.
        l.AmountValue = grand.isNull() ? QVariant() : QVariant(grand.toDouble() - field(c.TotalPayments).toDouble());
    } else {
        l.AmountValue = field(c.PaymentAmount);
        l.PaymentText = cellText(field(c.PaymentText));
    }
    l.Amount = amountText(l.AmountValue);
    return l;
}

QString invoiceLine(const ReportLine& l)
{
    return FixedLine()
        .left(l.InvoiceNumber)
        .left(l.InvoiceDate)
        .leftCut(l.CustomerRef)
        .right(l.SubTotal)
        .right(l.TaxTotal)
        .right(l.GrandTotal)
        .right(l.Amount)
        .text();
}

QString paymentLine(const ReportLine& l)
{
    // The payment text stands one blank after the amount's column.
    return FixedLine()
        .left(l.InvoiceNumber)
        .leftCut(l.CustomerRef)
        .left(l.PaymentDate)
        .right(l.Amount)
        .left(QLatin1Char(' ') + l.PaymentText.left(kPaymentTextWidth), kPaymentTextWidth + 1)
        .text();
}

qint64 InvoicesSpool(RowScan& rows, const Heading& heading, bool openItemsOnly, QIODevice& out, QString* shown)
{
    LineWriter w(out, shown);
    headingBlock(w, heading, QStringLiteral("Invoices: "), invoiceLine(ReportAssignHeadings(0, heading.taxHeading)));
    double tax = 0, grand = 0, due = 0;
    qint64 read = 0;
    const Columns columns(rows);
    const auto value = [&rows](int index) { return rows.value(index); };
    while (rows.next()) {
        ++read;
        const ReportLine l = ReportAssign(0, value, columns);
        const double amount = Money::cents(l.AmountValue.toDouble());
        if (openItemsOnly && amount == 0)
            continue;
        tax += Money::cents(rows.number(columns.TaxTotal));
        grand += Money::cents(rows.number(columns.GrandTotal));
        due += amount;
        w.line(invoiceLine(l));
    }
    const QString totals = FixedLine(QString(39, QLatin1Char(' ')) + QStringLiteral("   Totals:  "))
                               .right(Formats::currency(Money::cents(tax)))
                               .right(Formats::currency(Money::cents(grand)))
                               .right(Formats::currency(Money::cents(due)))
                               .text();
    endBlock(w, totals);
    return read;
}

qint64 PaymentsSpool(RowScan& rows, const Heading& heading, QIODevice& out, QString* shown)
{
    LineWriter w(out, shown);
    headingBlock(w, heading, QStringLiteral("Payments: "), paymentLine(ReportAssignHeadings(1, heading.taxHeading)));
    double total = 0;
    qint64 read = 0;
    const Columns columns(rows);
    const auto value = [&rows](int index) { return rows.value(index); };
    while (rows.next()) {
        ++read;
        const ReportLine l = ReportAssign(1, value, columns);
        if (!l.AmountValue.isNull())
            total += Money::cents(l.AmountValue.toDouble());
        w.line(paymentLine(l));
    }
    const QString totals = FixedLine(QString(27, QLatin1Char(' ')) + QStringLiteral("   Totals:  "))
                               .right(Formats::currency(Money::cents(total)))
                               .text();
    endBlock(w, totals);
    return read;
}

void writeFileSafely(const QString& path, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(75, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw AppError(75, QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}
}
