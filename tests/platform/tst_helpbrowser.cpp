// The help window as a reader uses it: following links, back, forward and home, and the
// search over every page.
#include "common/TestRegistry.h"
#include "platform/HelpBrowser.h"
#include "platform/HelpSearch.h"
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {
// Looks the action up by object name and returns false when there is no such action, so a missing
// action reads the same as a disabled one.
bool enabled(const HelpBrowser& b, const char* name)
{
    const QAction* a = b.findChild<QAction*>(QString::fromLatin1(name));
    return a && a->isEnabled();
}

// QVERIFY2 returns from this function on failure, so a missing or disabled action fails the test
// with the action's name as the message and is never triggered.
void trigger(HelpBrowser& b, const char* name)
{
    QAction* a = b.findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY2(a && a->isEnabled(), name);
    a->trigger();
}

// Writes a minimal UTF-8 page whose title appears both in <title> and as the heading, so accented
// body text such as "Résumé" reaches the search unchanged; if the file cannot be opened, QVERIFY
// returns before anything is written.
void writePage(const QTemporaryDir& dir, const QString& name, const QString& title, const QString& body)
{
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<html><head><title>%1</title></head><body><h1>%1</h1><p>%2</p></body></html>")
                .arg(title, body)
                .toUtf8());
}
}

class HelpBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    // History trace: home, first, second; Back twice lands on home, Forward once lands on first
    // with second still ahead; Home from first then becomes a new step that drops second.
    void backForwardAndHome()
    {
        HelpBrowser b;
        const QUrl home(QStringLiteral("qrc:/help/index.html"));
        const QUrl first(QStringLiteral("qrc:/help/main.html"));
        const QUrl second(QStringLiteral("qrc:/help/databases.html"));
        b.setHome(home);
        b.showPage(home);
        QVERIFY(!enabled(b, "actBack"));
        QVERIFY(!enabled(b, "actForward"));

        b.showPage(first);
        b.showPage(second);
        QCOMPARE(b.page(), second);
        trigger(b, "actBack");
        QCOMPARE(b.page(), first);
        trigger(b, "actBack");
        QCOMPARE(b.page(), home);
        // At the start of the history there is nothing to go back to.
        QVERIFY(!enabled(b, "actBack"));
        trigger(b, "actForward");
        QCOMPARE(b.page(), first);
        // Second is still ahead of first, so Forward stays enabled.
        QVERIFY(enabled(b, "actForward"));

        trigger(b, "actHome");
        QCOMPARE(b.page(), home);
        // Going somewhere new ends the way forward; back returns to where Home was pressed.
        QVERIFY(!enabled(b, "actForward"));
        trigger(b, "actBack");
        QCOMPARE(b.page(), first);
        // Checks that the page reached by Back was actually rendered, not only that the URL
        // changed.
        QVERIFY(!b.view()->toPlainText().trimmed().isEmpty());
    }

    void searchFindsPagesHoldingEveryWord_data()
    {
        // Each row gives a query and the titles it must find, in the order they must come back.
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("titles");
        // "invoice" is in the Invoices title and body but only in the Payments body; QCOMPARE on
        // lists also compares order, so Invoices must come first.
        QTest::newRow("one word, the title counting most") << "invoice" << QStringList{"Invoices", "Payments"};
        QTest::newRow("every word must be there") << "invoice refund" << QStringList{"Payments"};
        // Upper case "RESUME" must match "Résumé" on the Payments page.
        QTest::newRow("case and accents aside") << "RESUME" << QStringList{"Payments"};
        QTest::newRow("nowhere") << "spaceship" << QStringList{};
        // A query of only spaces finds nothing rather than every page.
        QTest::newRow("nothing asked") << "   " << QStringList{};
    }

    void searchFindsPagesHoldingEveryWord()
    {
        QFETCH(QString, words);
        QFETCH(QStringList, titles);
        // The directory is deleted when it goes out of scope, so each data row searches its own
        // three fresh pages.
        QTemporaryDir dir;
        writePage(dir, "1.html", "Invoices", "Write an invoice; the invoice number comes next.");
        writePage(dir, "2.html", "Payments", "Post a payment against an invoice, or a refund. Résumé of the account.");
        writePage(dir, "3.html", "Products", "Products and services.");
        QStringList found;
        // Only the titles are compared, in the order find returns the hits.
        for (const HelpSearch::Hit& hit : HelpSearch::find(words, dir.path()))
            found << hit.title;
        QCOMPARE(found, titles);
    }

    void searchResultOpensItsPage()
    {
        HelpBrowser b;
        b.setHome(QUrl(QStringLiteral("qrc:/help/index.html")));
        b.showPage(b.home());
        auto* box = b.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
        auto* list = b.findChild<QListWidget*>(QStringLiteral("lstResults"));
        QVERIFY(box && list);
        // Showing the window is needed for the isVisible checks below, since a child of a hidden
        // window never counts as visible.
        b.show();
        QTest::keyClicks(box, QStringLiteral("compact"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(list->isVisible());
        QVERIFY(list->count() > 0);
        // Each result item holds its page URL under Qt::UserRole; the test expects the first item
        // to be the one that Return opens.
        const QString expected = list->item(0)->data(Qt::UserRole).toString();
        QVERIFY(expected.startsWith(QLatin1String("qrc:/help/")));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(b.page(), QUrl(expected));
        // The page text is printed on failure, so a wrong page shows which one opened.
        QVERIFY2(b.view()->toPlainText().contains(QLatin1String("compact"), Qt::CaseInsensitive),
                 qPrintable(b.page().toString()));
        // Opening a result is a history step, so Back returns to the page the search started from.
        trigger(b, "actBack");
        QCOMPARE(b.page(), b.home());

        // Escape clears the search before it closes the window.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(box->text().isEmpty());
        QVERIFY(!list->isVisible());
        // After this first Escape the window is still shown.
        QVERIFY(b.isVisible());
    }
};

TAVREL_TEST(HelpBrowserTest)
#include "tst_helpbrowser.moc"
