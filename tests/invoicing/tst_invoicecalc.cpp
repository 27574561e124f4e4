// Invoice figures from grid rows: line totals, the effective quantity and price, the tax
// and the order in which row faults are found.
#include "common/TestRegistry.h"
#include "invoicing/InvoiceCalculation.h"
#include "platform/Formats.h"
#include "platform/Money.h"
#include <QLocale>
#include <QtTest>

namespace {
// "text|quantity|price|tax" per row.
std::vector<GridLine> rowsOf(const QStringList& rowTexts)
{
    // Splits each row text on '|' into a GridLine; QStringList::value gives an empty string for
    // any missing field, so "Fee" alone becomes a row with empty quantity, price and tax fields,
    // and an empty list gives no rows.
    std::vector<GridLine> rows;
    for (const QString& s : rowTexts) {
        const QStringList f = s.split(QLatin1Char('|'));
        rows.push_back({f.value(0), f.value(1), f.value(2), f.value(3)});
    }
    return rows;
}

// Line totals as the grid shows them; "-" for a row without one.
QStringList shown(const GridTotals& t)
{
    // Turns each optional line total into its currency text, or "-" where the row has none (the
    // skipped empty rows), so the list stays one entry per input row and lines up with the
    // expected lists in totals_data.
    QStringList out;
    for (const auto& total : t.lineTotals)
        out << (total ? Formats::currency(*total) : QStringLiteral("-"));
    return out;
}
}

// Each _data slot fills a table whose rows QtTest runs, one at a time, through the slot of the
// same name, fetching the columns with QFETCH in the order they were added.
class TestInvoiceCalc : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function; regionalDecimalComma switches the default locale to German,
    // and every expected currency text here, such as "$53.97", is written in the US English
    // format.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void lineTotal_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("display");
        // 3 x 19.99 = 59.97, less 10 % is 53.973; LineTotalCalc keeps the unrounded value and only
        // the display rounds it to $53.97.
        QTest::newRow("discount inside the line") << 3.0 << 19.99 << 10.0 << 53.973 << "$53.97";
        QTest::newRow("no discount") << 3.0 << 19.99 << 0.0 << 59.97 << "$59.97";
        // A discount below zero counts as none: 2 x 10 stays 20 instead of growing to 21.
        QTest::newRow("negative discount ignored") << 2.0 << 10.0 << -5.0 << 20.0 << "$20.00";
        QTest::newRow("full discount") << 4.0 << 12.5 << 100.0 << 0.0 << "$0.00";
        // A negative price gives a credit: 1 x -20 less 10 % is -18, shown with the sign before
        // the currency mark.
        QTest::newRow("credit line") << 1.0 << -20.0 << 10.0 << -18.0 << "-$18.00";
        QTest::newRow("fraction of a cent kept") << 1.0 << 0.125 << 0.0 << 0.125 << "$0.13";
    }

    void lineTotal()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(double, total);
        QFETCH(QString, display);
        const double t = LineTotalCalc(quantity, price, discount);
        // Compared within 1e-9 because the products are floating point; on a mismatch the message
        // prints 17 significant digits so the exact value is visible.
        QVERIFY2(std::abs(t - total) < 1e-9, qPrintable(QString::number(t, 'g', 17)));
        QCOMPARE(Formats::currency(t), display);
    }

    void totals_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<QStringList>("lineTotals");
        QTest::addColumn<double>("subTotal");
        QTest::addColumn<double>("taxTotal");

        // Unlike LineTotalCalc, TotalsCompute works in cents: the same 53.973 makes a sub total of
        // exactly 53.97.
        QTest::newRow("3 x 19.99 less 10%") << QStringList{"Widget|3|19.99|N"} << 10.0 << 0.0
                                             << QStringList{"$53.97"} << 53.97 << 0.0;
        // An empty, zero or unreadable quantity counts as one, so each of these rows totals the
        // price of 40.
        QTest::newRow("no quantity counts one") << QStringList{"Fee||40|N"} << 0.0 << 0.0
                                                << QStringList{"$40.00"} << 40.0 << 0.0;
        QTest::newRow("zero quantity counts one") << QStringList{"Fee|0|40|N"} << 0.0 << 0.0
                                                  << QStringList{"$40.00"} << 40.0 << 0.0;
        QTest::newRow("quantity not a number counts one") << QStringList{"Fee|two|40|N"} << 0.0 << 0.0
                                                          << QStringList{"$40.00"} << 40.0 << 0.0;
        QTest::newRow("taxed and untaxed") << QStringList{"A|1|100|Y", "B|1|50|N"} << 0.0 << 10.0
                                           << QStringList{"$100.00", "$50.00"} << 150.0 << 10.0;
        QTest::newRow("tax box unchecked") << QStringList{"A|1|100|Y", "B|1|50|N"} << 0.0 << 0.0
                                           << QStringList{"$100.00", "$50.00"} << 150.0 << 0.0;
        QTest::newRow("only untaxed lines") << QStringList{"B|1|50|N", "C|2|5|"} << 0.0 << 10.0
                                            << QStringList{"$50.00", "$10.00"} << 60.0 << 0.0;
        // Only an exact "Y" marks a row taxable here; "y" and "Yes" add 200 to the sub total but
        // no tax.
        QTest::newRow("only Y is taxable") << QStringList{"A|1|100|y", "B|1|100|Yes"} << 0.0 << 10.0
                                           << QStringList{"$100.00", "$100.00"} << 200.0 << 0.0;
        // Credit lines take part in the tax: -20 + 5 = -15 taxed at 10 % gives -1.5.
        QTest::newRow("credit line") << QStringList{"Return|1|-20|Y", "New|1|5|Y"} << 0.0 << 10.0
                                     << QStringList{"-$20.00", "$5.00"} << -15.0 << -1.5;
        QTest::newRow("tax on discounted amounts") << QStringList{"A|2|50|Y"} << 10.0 << 10.0
                                                   << QStringList{"$90.00"} << 90.0 << 9.0;
        QTest::newRow("tax rounded to cents") << QStringList{"A|1|33.33|Y"} << 0.0 << 10.0
                                              << QStringList{"$33.33"} << 33.33 << 3.33;
        // 18.50 less 10 % is 16.65; its 10 % tax of 1.665 rounds up to 1.67.
        QTest::newRow("discounted taxed line") << QStringList{"A|1|18.50|Y"} << 10.0 << 10.0
                                               << QStringList{"$16.65"} << 16.65 << 1.67;
        QTest::newRow("half a unit") << QStringList{"A|1.5|85.50|Y"} << 0.0 << 10.0
                                     << QStringList{"$128.25"} << 128.25 << 12.83;
        // Each 0.125 line is rounded to 0.13 before adding, so the sub total is 0.39 rather than
        // 0.375; the two taxed lines make 0.26, whose 10 % is 0.026, rounded to 0.03.
        QTest::newRow("lines rounded before adding") << QStringList{"A|1|0.125|Y", "B|1|0.125|Y", "C|1|0.125|N"}
                                                     << 0.0 << 10.0 << QStringList{"$0.13", "$0.13", "$0.13"}
                                                     << 0.39 << 0.03;
        // The expected -2.34 rather than -2.35 means the half cent of a negative amount goes
        // toward the larger value.
        QTest::newRow("credit note rounds halves up") << QStringList{"Return|1|-2.345|N"} << 0.0 << 0.0
                                                      << QStringList{"-$2.34"} << -2.34 << 0.0;
        // A row with no text, quantity or price has no line total and adds nothing, even though
        // marked "Y"; the tax is 10 % of the one taxed 10.
        QTest::newRow("empty rows skipped") << QStringList{"A|1|10|Y", "|||Y", "B|1|5|N"} << 0.0 << 10.0
                                            << QStringList{"$10.00", "-", "$5.00"} << 15.0 << 1.0;
        QTest::newRow("cleared row is not empty") << QStringList{"||0.00|"} << 0.0 << 10.0
                                                  << QStringList{"$0.00"} << 0.0 << 0.0;
        // Prices may carry the currency mark and group separators, and a bracketed figure is
        // negative: 2 x 1,200.50 = 2,401, (1) x 3 = -3, together 2,398.
        QTest::newRow("regional marks") << QStringList{"A|2|$1,200.50|N", "B|(1)|3|N"} << 0.0 << 0.0
                                        << QStringList{"$2,401.00", "-$3.00"} << 2398.0 << 0.0;
        // An unreadable price counts as 0, so the taxed row B adds neither to the sub total nor to
        // the tax.
        QTest::newRow("price not a number counts 0") << QStringList{"A|1|99|N", "B|2|abc|Y"} << 0.0 << 10.0
                                                     << QStringList{"$99.00", "$0.00"} << 99.0 << 0.0;
        QTest::newRow("no rows") << QStringList{} << 0.0 << 10.0 << QStringList{} << 0.0 << 0.0;
    }

    void totals()
    {
        QFETCH(QStringList, rows);
        QFETCH(double, discount);
        QFETCH(double, taxRate);
        QFETCH(QStringList, lineTotals);
        QFETCH(double, subTotal);
        QFETCH(double, taxTotal);
        const GridTotals t = TotalsCompute(rowsOf(rows), discount, taxRate);
        QCOMPARE(shown(t), lineTotals);
        QVERIFY2(std::abs(t.SubTotal - subTotal) < 1e-9, qPrintable(QString::number(t.SubTotal, 'g', 17)));
        QVERIFY2(std::abs(t.TaxTotal - taxTotal) < 1e-9, qPrintable(QString::number(t.TaxTotal, 'g', 17)));
        // The grand total must equal the cents of sub total plus tax, not a separately rounded
        // sum.
        QCOMPARE(t.GrandTotal, Money::cents(subTotal + taxTotal));

        // The figures add up on paper: the shown line totals make the shown sub total, and
        // the shown sub total and tax make the shown invoice total.
        double shownLines = 0;
        // Adds the shown line texts back up, counting "-" as zero, so every case proves the
        // printed figures agree with each other, e.g. three $0.13 lines against a $0.39 sub total.
        for (const QString& line : shown(t))
            shownLines += line == QLatin1String("-") ? 0 : Formats::parseNumber(line, nullptr);
        QCOMPARE(Formats::currency(shownLines), Formats::currency(t.SubTotal));
        const double shownSum = Formats::parseNumber(Formats::currency(t.SubTotal), nullptr)
            + Formats::parseNumber(Formats::currency(t.TaxTotal), nullptr);
        QCOMPARE(Formats::currency(shownSum), Formats::currency(t.GrandTotal));
    }

    void tableFigures()
    {
        // The invoice from the tax example: 150 + 10 = 160, and 100 still due after 60 paid.
        const GridTotals t = TotalsCompute(rowsOf({"A|1|100|Y", "B|1|50|N"}), 0, 10);
        QCOMPARE(Formats::currency(t.SubTotal), QStringLiteral("$150.00"));
        QCOMPARE(Formats::currency(t.TaxTotal), QStringLiteral("$10.00"));
        QCOMPARE(Formats::currency(t.SubTotal + t.TaxTotal), QStringLiteral("$160.00"));
        QCOMPARE(Formats::currency(t.SubTotal + t.TaxTotal - 60), QStringLiteral("$100.00"));
        // TaxableBase is the sum of the taxed lines when a rate is given; with a rate of 0 it is 0
        // even for a row marked "Y".
        QCOMPARE(t.TaxableBase, 100.0);
        QCOMPARE(TotalsCompute(rowsOf({"A|1|100|Y"}), 0, 0).TaxableBase, 0.0);
    }

    void regionalDecimalComma()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Under the German locale "2,5" reads as 2.5 and "1.000,40" as 1000.40: 2.5 x 1000.40 =
        // 2501, and 10 % tax of that is 250.1.
        const GridTotals t = TotalsCompute(rowsOf({"A|2,5|1.000,40|Y"}), 0, 10);
        QVERIFY(t.lineTotals.at(0).has_value());
        QVERIFY(std::abs(*t.lineTotals.at(0) - 2501.0) < 1e-9);
        QVERIFY(std::abs(t.TaxTotal - 250.1) < 1e-9);
    }

    void rowsCheck_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("row");     // -1: every row passes
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");

        const QString noText = QStringLiteral("You must enter something on the invoice line");
        QTest::newRow("all fine") << QStringList{"A|1|10|Y", "B||$1,000.00|N", "C|-2|(5)|"} << -1 << 0 << QString();
        QTest::newRow("empty rows skipped") << QStringList{"|||Y", "A|1|1|"} << -1 << 0 << QString();
        // Within a row the quantity is checked before the text and the text before the price: this
        // row fails on its quantity although its text is empty and its price unreadable too.
        QTest::newRow("quantity before text") << QStringList{"|abc|xyz|"} << 0 << int(RowFault::Quantity)
                                              << "abc is not a valid value";
        QTest::newRow("text before price") << QStringList{"|2|xyz|"} << 0 << int(RowFault::Text) << noText;
        QTest::newRow("price") << QStringList{"A|2|12.3.4|"} << 0 << int(RowFault::Price)
                               << "12.3.4 is not a valid value";
        // Rows are checked in order and the first fault wins: row 1's quantity is reported and row
        // 2's missing text is never reached.
        QTest::newRow("first failing row") << QStringList{"A|1|1|", "B|q|1|", "|1|1|"} << 1
                                           << int(RowFault::Quantity) << "q is not a valid value";
        const QString tooLarge = QStringLiteral("Number cannot exceed 2,147,483,647 ");
        // 2,147,483,647 either way is the largest accepted magnitude; one more below zero, as in
        // the row "negative price beyond the limit", or an exponent that reads as 1e15, is refused
        // with the same message.
        QTest::newRow("largest quantity and price") << QStringList{"A|2147483647|-2147483647|"} << -1 << 0
                                                    << QString();
        QTest::newRow("huge quantity") << QStringList{"A|99999999999999999999|9999999999999|"} << 0
                                       << int(RowFault::Quantity) << tooLarge;
        QTest::newRow("pasted price with exponent") << QStringList{"A|1|1|", "B|1|1e15|"} << 1
                                                    << int(RowFault::Price) << tooLarge;
        QTest::newRow("negative price beyond the limit") << QStringList{"A||-2147483648|"} << 0
                                                         << int(RowFault::Price) << tooLarge;
        // A row with only a price of 0.00 counts as a line and so needs a text, while "|||Y" in
        // "empty rows skipped" is passed over.
        QTest::newRow("cleared row needs a text") << QStringList{"A|1|1|", "||0.00|"} << 1 << int(RowFault::Text)
                                                  << noText;
    }

    void rowsCheck()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, row);
        QFETCH(int, field);
        QFETCH(QString, message);
        const std::optional<RowFault> fault = RowsCheck(rowsOf(rows));
        if (row < 0) {
            // If a fault is found where none is expected, its message is printed with the failure.
            QVERIFY2(!fault, fault ? qPrintable(fault->message) : "");
            return;
        }
        QVERIFY(fault.has_value());
        QCOMPARE(fault->row, row);
        QCOMPARE(int(fault->field), field);
        QCOMPARE(fault->message, message);
    }
};

TAVREL_TEST(TestInvoiceCalc)
#include "tst_invoicecalc.moc"
