// Another Tavrel in the same server company, for the tests of several users at once: a
// process of its own that opens the company as the program does, says "ready", and at
// the word "go" on its input does its work through the program's own saves.
//   sharedclient save ADDRESS COUNT
//     saves COUNT new invoices, each taking the company's next number; prints "saved COUNT".
//   sharedclient pay ADDRESS ID:NUMBER:GRANDTOTAL:TOTALPAYMENTS ...
//     posts one payment that pays each listed invoice its balance as given (as the payment
//     window read it), in the order listed; prints "posted", or "refused ERRNO TEXT".
// A failure prints "failed ERRNO TEXT" and ends with 1.
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "payments/PaymentPosting.h"
#include "platform/AppError.h"
#include "database/DbError.h"
#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString said(const AppError& e) { return QStringLiteral("%1 %2").arg(e.number()).arg(e.description().simplified()); }

bool waitForGo()
{
    say(QStringLiteral("ready"));
    char word[16];
    return std::fgets(word, sizeof word, stdin) != nullptr;
}

int save(int count)
{
    InvoiceHeaderInput h;
    h.CustomerId = 1;
    h.InvoiceDate = QDate(2026, 3, 1);
    h.TaxRate = 10;
    h.SubTotal = 100;
    h.TaxTotal = 10;
    h.TakeNextNumber = true;
    const std::vector<InvoiceLineInput> lines = LinesParse({{QStringLiteral("Consulting"), QStringLiteral("1"),
                                                             QStringLiteral("100"), QStringLiteral("Y")}});
    if (!waitForGo())
        return 1;
    for (int i = 0; i < count; ++i)
        InvoiceWrite(0, h, lines);
    say(QStringLiteral("saved %1").arg(count));
    return 0;
}

int pay(const QStringList& invoices)
{
    std::vector<StatementRecord> rows;
    for (const QString& text : invoices) {
        const QStringList f = text.split(QLatin1Char(':'));
        StatementRecord r;
        r.InvoiceId = f.value(0).toLong();
        r.InvoiceNumber = f.value(1).toDouble();
        r.GrandTotal = f.value(2).toDouble();
        r.TotalPayments = f.value(3).toDouble();
        r.AmountPaid = r.unpaid();
        rows.push_back(r);
    }
    if (!waitForGo())
        return 1;
    try {
        PaymentsPostWrite(QStringLiteral("Cheque"), QDate(2026, 3, 2), rows);
        say(QStringLiteral("posted"));
    } catch (const DbError& e) {
        if (e.number() != DbErr::RowChanged)
            throw;
        say(QStringLiteral("refused ") + said(e));
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Its settings stay apart from the test's and the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    try {
        CompanyDatabase::Opened opened = CompanyDatabase::open(args.at(2));
        CompanyDetails = opened.details;
        CompanyDatabase::install(std::move(opened));
        int result = 2;
        if (args.at(1) == QLatin1String("save"))
            result = save(args.at(3).toInt());
        else if (args.at(1) == QLatin1String("pay"))
            result = pay(args.mid(3));
        CompanyDatabase::closeAll();
        return result;
    } catch (const AppError& e) {
        say(QStringLiteral("failed ") + said(e));
        return 1;
    }
}
