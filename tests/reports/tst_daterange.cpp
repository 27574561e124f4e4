// The date range dialog: presets worked out from a fixed today, the choice remembered per
// report, OK's checks, Cancel and the close box.
#include "common/ModalDriver.h"
#include "common/TestRegistry.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/SettingsStore.h"
#include "reports/DateRange.h"
#include "reports/FrmDateRange.h"
#include "shell/FormParts.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using ModalDriver::click;
using ModalDriver::type;
using ModalDriver::whileShown;

namespace {
// Looks up a line edit on the dialog by its object name, through ModalDriver.
QLineEdit* box(FrmDateRange& w, const char* name) { return ModalDriver::box(w, name); }
QComboBox* list(FrmDateRange& w) { return w.findChild<QComboBox*>(QStringLiteral("CboDateRange")); }

// Selects a combo entry by its exact text. QVERIFY2 only returns from this helper, so the failure
// is recorded but the caller carries on.
void choose(FrmDateRange& w, const QString& entry)
{
    QComboBox* c = list(w);
    const int i = c->findText(entry);
    QVERIFY2(i >= 0, qPrintable(entry));
    c->setCurrentIndex(i);
}
}

class TestDateRange : public QObject
{
    Q_OBJECT

    // Opens the dialog for `report` on `today`; `user` works it. Returns GetDateRange's result.
    bool open(long report, const QDate& today, const std::function<void(FrmDateRange&)>& user, long defaultButton = 0)
    {
        // The owner is the parent passed to GetDateRange. Its title is set so the dialog has a
        // named window to sit over.
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("Invoice Wizard"));
        FrmDateRange w;
        // Setting today on the dialog makes every preset it fills in depend on the test's date,
        // not the clock.
        w.today = today;
        bool result = false;
        // The second lambda opens the dialog and stores GetDateRange's result. The first lambda
        // drives the dialog while it is on screen.
        whileShown(w, [&] { user(w); }, [&] { result = w.GetDateRange(&owner, report, QString(), 0, defaultButton); });
        return result;
    }

private slots:
    void init()
    {
        // Removes the remembered choice of reports 0, 1 and 3, so each test starts with nothing
        // stored. DateFrom and DateTo are static, so they would otherwise carry over from earlier
        // tests as well.
        for (const char* s : {"RPT0", "RPT1", "RPT3"}) {
            if (SettingsStore::HasSection(QString::fromLatin1(s)))
                SettingsStore::DeleteSetting(QString::fromLatin1(s));
        }
        FrmDateRange::DateFrom.clear();
        FrmDateRange::DateTo.clear();
    }

    void presets_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Code 2 on 15-Jan-26 rolls back across the year to December 2025, 1st to 31st.
        QTest::newRow("last month in January") << 2 << QDate(2026, 1, 15) << "01-Dec-25" << "31-Dec-25";
        // On 31-Mar-26 the previous month is February, which ends on the 28th in 2026, not the
        // 31st.
        QTest::newRow("last month on the 31st") << 2 << QDate(2026, 3, 31) << "01-Feb-26" << "28-Feb-26";
        // Code 6 ends the month on its real last day: 29 in leap 2024, 28 in 2026, then 31 and 30
        // in the rows below.
        QTest::newRow("this month, leap February") << 6 << QDate(2024, 2, 10) << "01-Feb-24" << "29-Feb-24";
        QTest::newRow("this month, common February") << 6 << QDate(2026, 2, 10) << "01-Feb-26" << "28-Feb-26";
        QTest::newRow("this month on the 31st") << 6 << QDate(2026, 5, 31) << "01-May-26" << "31-May-26";
        QTest::newRow("this month, August") << 6 << QDate(2026, 8, 3) << "01-Aug-26" << "31-Aug-26";
        QTest::newRow("this month on the 30th") << 6 << QDate(2026, 4, 30) << "01-Apr-26" << "30-Apr-26";
        // Code 1 runs from the 1st of the month up to today, here the leap day itself.
        QTest::newRow("month to date on the 29th") << 1 << QDate(2024, 2, 29) << "01-Feb-24" << "29-Feb-24";
        QTest::newRow("today") << 7 << QDate(2026, 12, 13) << "13-Dec-26" << "13-Dec-26";
        QTest::newRow("year to date") << 3 << QDate(2026, 6, 9) << "01-Jan-26" << "09-Jun-26";
        QTest::newRow("this year") << 5 << QDate(2026, 6, 9) << "01-Jan-26" << "31-Dec-26";
        // Code 4 on 1-Jan-26 gives the whole of 2025.
        QTest::newRow("last year") << 4 << QDate(2026, 1, 1) << "01-Jan-25" << "31-Dec-25";
        // Code 0 (custom) and an unknown code such as -99 both give empty dates.
        QTest::newRow("custom") << 0 << QDate(2026, 6, 9) << "" << "";
        QTest::newRow("no range") << -99 << QDate(2026, 6, 9) << "" << "";
    }
    void presets()
    {
        QFETCH(int, code);
        QFETCH(QDate, today);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const DateRange::Dates d = DateRange::datesFor(code, today);
        QCOMPARE(d.from, from);
        QCOMPARE(d.to, to);
        // What the boxes show reads back as the same dates.
        if (!from.isEmpty()) {
            // Both texts must parse back, the first not after the last. The end date must also
            // format back to the same text.
            QVERIFY(DateRange::parse(d.from, today) <= DateRange::parse(d.to, today));
            QCOMPARE(Formats::mediumDate(DateRange::parse(d.to, today)), to);
        }
    }

    void twoDigitYears_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // With today 9-Jun-26, "30" becomes 2030 (4 years ahead), while "47" becomes 1947 (79
        // years back) rather than 2047 (21 years ahead). A four-digit year is taken as written.
        QTest::newRow("nearest year ahead") << "1-Jan-30" << QDate(2030, 1, 1);
        QTest::newRow("80 years back") << "1-Jan-47" << QDate(1947, 1, 1);
        QTest::newRow("four digits") << "1-Jan-2030" << QDate(2030, 1, 1);
    }
    void twoDigitYears()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(DateRange::parse(text, QDate(2026, 6, 9)), date);
    }

    // With nothing stored, the dialog opens on no range, with empty, disabled boxes. OK still
    // accepts and leaves both dates empty.
    void firstOpenHasNoRange()
    {
        const bool ok = open(0, QDate(2026, 6, 9), [](FrmDateRange& w) {
            QCOMPARE(list(w)->currentText(), QStringLiteral("(No Date Range)"));
            QVERIFY(box(w, "txtDateFrom")->text().isEmpty());
            QVERIFY(!box(w, "txtDateFrom")->isEnabled());
            QVERIFY(!box(w, "txtDateTo")->isEnabled());
            click(w, "CmdOk");
        });
        QVERIFY(ok);
        QCOMPARE(FrmDateRange::DateFrom, QString());
        QCOMPARE(FrmDateRange::DateTo, QString());
    }

    // "Today" chosen for the invoice report: the payment report does not see it, and the
    // invoice report opened a day later shows the new day.
    void choiceIsRememberedPerReport()
    {
        // The choice is stored per report: report 1 opened next still shows no range. Report 0
        // reopened on 10 June recomputes Today as 10-Jun-26, so the preset is remembered, not the
        // 09-Jun-26 dates.
        QVERIFY(open(0, QDate(2026, 6, 9), [](FrmDateRange& w) {
            choose(w, QStringLiteral("Today"));
            click(w, "CmdOk");
        }));
        QCOMPARE(FrmDateRange::DateFrom, QStringLiteral("09-Jun-26"));
        open(1, QDate(2026, 6, 10), [](FrmDateRange& w) {
            QCOMPARE(list(w)->currentText(), QStringLiteral("(No Date Range)"));
            click(w, "CmdCancel");
        });
        QVERIFY(open(0, QDate(2026, 6, 10), [](FrmDateRange& w) {
            QCOMPARE(list(w)->currentText(), QStringLiteral("Today"));
            QCOMPARE(box(w, "txtDateFrom")->text(), QStringLiteral("10-Jun-26"));
            click(w, "CmdOk");
        }));
        QCOMPARE(FrmDateRange::DateTo, QStringLiteral("10-Jun-26"));
    }

    void customRangeIsShownAgain()
    {
        // Custom dates come back exactly as typed: "2/3/2030" is not reformatted into the medium
        // form.
        QVERIFY(open(3, QDate(2026, 6, 9), [](FrmDateRange& w) {
            choose(w, QStringLiteral("(Custom Date Range)"));
            type(w, "txtDateFrom", QStringLiteral("1-Jan-30"));
            type(w, "txtDateTo", QStringLiteral("2/3/2030"));
            click(w, "CmdOk");
        }));
        open(3, QDate(2026, 6, 9), [](FrmDateRange& w) {
            QCOMPARE(list(w)->currentText(), QStringLiteral("(Custom Date Range)"));
            QVERIFY(box(w, "txtDateFrom")->isEnabled());
            QCOMPARE(box(w, "txtDateFrom")->text(), QStringLiteral("1-Jan-30"));
            QCOMPARE(box(w, "txtDateTo")->text(), QStringLiteral("2/3/2030"));
        });
    }

    void okChecks_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each failing check shows one message and moves focus to the box at fault. For "first
        // after last" that is the first box.
        QTest::newRow("empty first") << "" << "1-Jan-26" << "You must enter a date" << "txtDateFrom";
        QTest::newRow("empty last") << "1-Jan-26" << "" << "You must enter a date" << "txtDateTo";
        QTest::newRow("month 31") << "31/31/2026" << "1-Jan-26" << "Invalid Date Format" << "txtDateFrom";
        QTest::newRow("no 29 February") << "1-Jan-25" << "29-Feb-25" << "Invalid Date Format" << "txtDateTo";
        QTest::newRow("letters") << "soon" << "1-Jan-26" << "Invalid Date Format" << "txtDateFrom";
        QTest::newRow("first after last") << "2-Jan-26" << "1-Jan-26" << "The first date is after the last date."
                                          << "txtDateFrom";
    }
    void okChecks()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ScopedScriptedMessages msgs;
        // "kept" proves that a refused OK writes no date, and the last line proves it stores no
        // choice for report 0.
        FrmDateRange::DateFrom = QStringLiteral("kept");
        const bool ok = open(0, QDate(2026, 6, 9), [&](FrmDateRange& w) {
            choose(w, QStringLiteral("(Custom Date Range)"));
            type(w, "txtDateFrom", from);
            type(w, "txtDateTo", to);
            click(w, "CmdOk");
            // After a refused OK the dialog is still shown. open then returns false once the user
            // lambda ends.
            QVERIFY(w.isVisible());
            QCOMPARE(msgs.prompts(), QStringList{message});
            QCOMPARE(QApplication::focusWidget(), box(w, focus.toLatin1().constData()));
        });
        QVERIFY(!ok);
        QCOMPARE(FrmDateRange::DateFrom, QStringLiteral("kept"));
        QVERIFY(!SettingsStore::HasSection(QStringLiteral("RPT0")));
    }

    void cancelAndCloseBoxKeepTheLastPeriod_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("cancel") << false;
        QTest::newRow("close box") << true;
    }
    void cancelAndCloseBoxKeepTheLastPeriod()
    {
        QFETCH(bool, closeBox);
        // Last Year (stored as code 4) is accepted first. Today is then chosen but abandoned,
        // which must change neither the dates nor the stored "4".
        QVERIFY(open(0, QDate(2026, 6, 9), [](FrmDateRange& w) {
            choose(w, QStringLiteral("Last Year"));
            click(w, "CmdOk");
        }));
        const bool ok = open(0, QDate(2026, 6, 9), [&](FrmDateRange& w) {
            choose(w, QStringLiteral("Today"));
            if (closeBox)
                w.close();
            else
                click(w, "CmdCancel");
        });
        QVERIFY(!ok);
        QCOMPARE(FrmDateRange::DateFrom, QStringLiteral("01-Jan-25"));
        QCOMPARE(SettingsStore::GetSetting(QStringLiteral("RPT0"), QStringLiteral("DateRange")), QStringLiteral("4"));
    }

    // The purge opens the dialog with Cancel as default and its own caption.
    void cancelAsDefaultButton()
    {
        // The 256 passed as the default-button argument makes Cancel the default, as in the focus
        // test. The caption replaces the dialog's own title.
        QWidget owner;
        FrmDateRange w;
        whileShown(w, [&] {
            QVERIFY(w.findChild<QPushButton*>(QStringLiteral("CmdCancel"))->isDefault());
            QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("CmdOk"))->isDefault());
            QCOMPARE(w.windowTitle(), QStringLiteral("Delete Paid Invoices"));
        }, [&] { w.GetDateRange(&owner, 3, QStringLiteral("Delete Paid Invoices"), 470, 256); });
    }

    // The dialog starts in the presets and Tab follows the reading order; Enter still
    // answers with the default button.
    void focusFollowsTheReadingOrder_data()
    {
        QTest::addColumn<long>("defaultButton");
        QTest::addColumn<bool>("enterAccepts");
        QTest::newRow("OK the default") << 0L << true;
        QTest::newRow("Cancel the default") << 256L << false;
    }
    void focusFollowsTheReadingOrder()
    {
        QFETCH(long, defaultButton);
        QFETCH(bool, enterAccepts);
        // Stored code 7 (Today) opens the dialog on a preset, with focus on the list. Choosing
        // custom enables the date boxes so Tab can reach them.
        SettingsStore::SaveSetting(QStringLiteral("RPT0"), QStringLiteral("DateRange"), QStringLiteral("7"));
        const bool ok = open(0, QDate(2026, 6, 9), [](FrmDateRange& w) {
            QCOMPARE(QApplication::focusWidget(), list(w));
            choose(w, QStringLiteral("(Custom Date Range)"));
            QStringList visited;
            // Six Tab presses pass the two boxes and three buttons and wrap back to the list.
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(visited, (QStringList{"txtDateFrom", "txtDateTo", "CmdOk", "CmdCancel", "CmdHelp", "CboDateRange"}));
            choose(w, QStringLiteral("Today"));
            // Return in the list answers with the default button: OK accepts, while Cancel (256)
            // gives false.
            QTest::keyClick(list(w), Qt::Key_Return);
        }, defaultButton);
        QCOMPARE(ok, enterAccepts);
    }

    // The purge cannot go on without a range: the dialog says so and stays open for one.
    void purgeNeedsADateRange()
    {
        // Report 3 with no range refuses OK with its own message and puts focus back on the list.
        // Choosing Last Year then lets OK accept.
        ScopedScriptedMessages msgs;
        const bool ok = open(3, QDate(2026, 6, 9), [&](FrmDateRange& w) {
            QCOMPARE(list(w)->currentText(), QStringLiteral("(No Date Range)"));
            click(w, "CmdOk");
            QVERIFY(w.isVisible());
            QCOMPARE(msgs.prompts(),
                     QStringList{QStringLiteral("Choose the first and the last date of the invoices to delete.")});
            QCOMPARE(QApplication::focusWidget(), list(w));
            choose(w, QStringLiteral("Last Year"));
            click(w, "CmdOk");
        });
        QVERIFY(ok);
        QCOMPARE(FrmDateRange::DateFrom, QStringLiteral("01-Jan-25"));
        QCOMPARE(FrmDateRange::DateTo, QStringLiteral("31-Dec-25"));
    }

    // The dialog asks with the ordinary pointer, though the caller's work shows the hourglass.
    void arrowWhileAsking()
    {
        // BlankCursor starts as a value the dialog can never report, so an unchanged value would
        // show the lambda never ran.
        Qt::CursorShape shown = Qt::BlankCursor;
        {
            FormParts::WaitCursor wait;
            open(0, QDate(2026, 6, 9), [&](FrmDateRange&) {
                // No override cursor at all counts as the arrow.
                shown = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            });
            // Once the dialog closes, the caller's wait cursor is on top again.
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(shown, Qt::ArrowCursor);
    }

    // Dates typed in the forms the region writes, and ISO, are taken as they are.
    void typedFormsAreTaken_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // DateFrom keeps the text exactly as typed. Only parsing shows that all forms mean
        // 13-Dec-25 to 13-Dec-26, e.g. "12/13/25" read month first.
        QTest::newRow("medium forms") << "Dec 13, 2025" << "13 Dec 2026";
        QTest::newRow("ISO") << "2025-12-13" << "2026-12-13";
        QTest::newRow("long form") << "12/13/25" << "Sunday, December 13, 2026";
    }
    void typedFormsAreTaken()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        ScopedScriptedMessages msgs;
        QVERIFY(open(0, QDate(2026, 6, 9), [&](FrmDateRange& w) {
            choose(w, QStringLiteral("(Custom Date Range)"));
            type(w, "txtDateFrom", from);
            type(w, "txtDateTo", to);
            click(w, "CmdOk");
        }));
        QCOMPARE(msgs.prompts(), QStringList());
        QCOMPARE(FrmDateRange::DateFrom, from);
        QCOMPARE(DateRange::parse(FrmDateRange::DateFrom, QDate(2026, 6, 9)), QDate(2025, 12, 13));
        QCOMPARE(DateRange::parse(FrmDateRange::DateTo, QDate(2026, 6, 9)), QDate(2026, 12, 13));
    }

    void garbageStoredChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // A stored value that is not a number shows no range. An unknown number such as 42 falls
        // to the custom entry.
        QTest::newRow("text") << "yesterday" << "(No Date Range)";
        QTest::newRow("unknown code") << "42" << "(Custom Date Range)";
    }
    void garbageStoredChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        SettingsStore::SaveSetting(QStringLiteral("RPT1"), QStringLiteral("DateRange"), stored);
        open(1, QDate(2026, 6, 9), [&](FrmDateRange& w) { QCOMPARE(list(w)->currentText(), shown); });
    }
};

TAVREL_TEST(TestDateRange)
#include "tst_daterange.moc"
