// The table by which lower windows start higher ones.
#include "common/TestRegistry.h"
#include "platform/AppError.h"
#include "shell/Openers.h"
#include <QWidget>
#include <QtTest>

// Checks the registry of openers by name: the running of an opener, its replacement and removal,
// and the error raised for a name with no opener.
class TestOpeners : public QObject
{
    Q_OBJECT

private slots:
    // The table is cleared after each test so that registrations do not carry over into the next.
    void cleanup() { Openers::clear(); }

    void openRunsTheRegisteredOpener()
    {
        QWidget owner;
        QWidget* seenParent = nullptr;
        long seenId = -1;
        // The opener records its arguments and returns id > 10, so the test can see both what was
        // passed in and that the result comes back unchanged.
        Openers::set(QStringLiteral("open thing"), [&](QWidget* parent, long id) {
            seenParent = parent;
            seenId = id;
            return id > 10;
        });
        Openers::set(QStringLiteral("other thing"), [](QWidget*, long) { return true; });
        QVERIFY(Openers::has(QStringLiteral("open thing")));
        QVERIFY(Openers::open(QStringLiteral("open thing"), &owner, 42));
        QCOMPARE(seenParent, &owner);
        QCOMPARE(seenId, 42L);
        // When the id is left out it arrives as 0, and 0 > 10 is false.
        QVERIFY(!Openers::open(QStringLiteral("open thing"), nullptr));
        QCOMPARE(seenId, 0L);
    }

    void replacedRemovedAndClearedOpeners()
    {
        int first = 0, second = 0;
        const QString name = QStringLiteral("open thing");
        Openers::set(name, [&](QWidget*, long) { return ++first > 0; });
        // Setting the same name again replaces the first opener, so only the second one runs.
        Openers::set(name, [&](QWidget*, long) { return ++second > 0; });
        Openers::open(name, nullptr);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);

        // Setting an empty Opener removes the name, and opening it then throws AppError.
        Openers::set(name, Openers::Opener());
        QVERIFY(!Openers::has(name));
        QVERIFY_THROWS_EXCEPTION(AppError, Openers::open(name, nullptr));

        Openers::set(name, [](QWidget*, long) { return true; });
        Openers::clear();
        QVERIFY(!Openers::has(name));
    }

    // An opener may register another in its place while its window is up.
    void openerReplacingItselfRunsToTheEnd()
    {
        const QString name = QStringLiteral("open thing");
        QString kept = QStringLiteral("kept");
        // While running, the opener registers a replacement under its own name; kept is captured
        // by value, and checking it after the replacement shows the running opener still finishes
        // with its captures intact.
        Openers::set(name, [kept](QWidget*, long) {
            Openers::set(QStringLiteral("open thing"), [](QWidget*, long) { return false; });
            return kept == QLatin1String("kept");
        });
        QVERIFY(Openers::open(name, nullptr));
        // The next open runs the replacement, which returns false.
        QVERIFY(!Openers::open(name, nullptr));
    }

    void unregisteredNameThrowsWithTheName()
    {
        try {
            Openers::open(QStringLiteral("print document"), nullptr, 7);
            QFAIL("no error");
        } catch (const AppError& e) {
            // The error text ends with the name that was asked for.
            QCOMPARE(e.description(), QStringLiteral("No window is registered to print document"));
        }
    }
};

TAVREL_TEST(TestOpeners)
#include "tst_openers.moc"
