// Which backups of a company are kept, by the rule alone with a fixed clock (a Tuesday): the
// last ten, the newest of each of the last seven days, the newest of each of the last four
// weeks (this one and the three before, from Monday).
#include "common/TestRegistry.h"
#include "database/company/BackupRetention.h"
#include <QtTest>

namespace {
const QDateTime kNow(QDate(2026, 3, 31), QTime(12, 0));

// "days ago @ hour" for each backup, e.g. "0@9": today at nine.
QList<QDateTime> times(const QStringList& stamps)
{
    QList<QDateTime> list;
    for (const QString& s : stamps) {
        const QStringList parts = s.split(QLatin1Char('@'));
        list << QDateTime(kNow.date().addDays(-parts.at(0).toInt()), QTime(parts.at(1).toInt(), 0));
    }
    return list;
}

// One a day at noon, from `days` - 1 days ago to today, oldest first.
QStringList daily(int days)
{
    QStringList stamps;
    for (int d = days - 1; d >= 0; --d)
        stamps << QStringLiteral("%1@12").arg(d);
    return stamps;
}
}

class TestBackupRetention : public QObject
{
    Q_OBJECT

private slots:
    void kept_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("expected");   // those kept, as given

        QTest::newRow("fewer than ten, all of one day") << QStringList{"0@8", "0@9", "0@10"} << QStringList{"0@8", "0@9", "0@10"};
        QStringList twelveToday;
        for (int h = 0; h < 12; ++h)
            twelveToday << QStringLiteral("0@%1").arg(h);
        QTest::newRow("the last ten of one day") << twelveToday << twelveToday.mid(2);
        // Three a day for eight days: the last ten are today's, yesterday's, the day
        // before's and one of three days ago; then the newest of days 3 to 6. Last week's
        // newest is two days ago (Sunday), so a week ago goes.
        QStringList threeADay;
        for (int d = 7; d >= 0; --d)
            for (int h : {9, 13, 17})
                threeADay << QStringLiteral("%1@%2").arg(d).arg(h);
        QTest::newRow("one a day for a week")
            << threeADay
            << QStringList{"6@17", "5@17", "4@17", "3@17", "2@9", "2@13", "2@17", "1@9", "1@13", "1@17",
                           "0@9", "0@13", "0@17"};
        // One a day for forty days: the last ten days (back to Sunday the week before last),
        // then the Sunday of the week before that; older weeks nothing.
        QTest::newRow("one a week for four weeks")
            << daily(40) << QStringList{"16@12", "9@12", "8@12", "7@12", "6@12", "5@12", "4@12", "3@12",
                                        "2@12", "1@12", "0@12"};
        // A company opened seldom keeps its last ten however old they are.
        QTest::newRow("the last ten whatever their age")
            << QStringList{"90@12", "60@12", "45@12", "0@12"} << QStringList{"90@12", "60@12", "45@12", "0@12"};
        // Beyond the last ten, what falls outside the four weeks goes.
        QStringList old = daily(10);
        old << "29@12" << "35@12" << "50@12";
        QTest::newRow("beyond the ten, older than four weeks") << old << daily(10);
    }

    void kept()
    {
        QFETCH(QStringList, taken);
        QFETCH(QStringList, expected);
        const std::vector<bool> keep = BackupRetention::kept(times(taken), kNow);
        QCOMPARE(keep.size(), size_t(taken.size()));
        QStringList got;
        for (qsizetype i = 0; i < taken.size(); ++i)
            if (keep[size_t(i)])
                got << taken.at(i);
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
    }

    // The order given does not matter: the same backups shuffled keep the same ones.
    void orderDoesNotMatter()
    {
        const QList<QDateTime> forward = times(daily(40));
        QList<QDateTime> backward(forward.crbegin(), forward.crend());
        const std::vector<bool> a = BackupRetention::kept(forward, kNow);
        const std::vector<bool> b = BackupRetention::kept(backward, kNow);
        for (qsizetype i = 0; i < forward.size(); ++i)
            QCOMPARE(a[size_t(i)], b[size_t(forward.size() - 1 - i)]);
    }
};

TAVREL_TEST(TestBackupRetention)
#include "tst_backupretention.moc"
