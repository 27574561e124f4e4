// Several Tavrels working in one server company at once. Each client, for some seconds,
// saves new invoices of 50 lines as the invoice window does (the number taken from the
// company row inside the save) and posts a payment of each one's whole total as the payment
// window does. With 1, 4 and 8 clients, each a process of its own running the program's
// code, next to as many threads with a bare libpq connection each running the same
// transactions for as long. The company is the server database TAVREL_SERVER_URI names;
// the seconds come from TAVREL_BENCH_SECONDS (default 10). bench/concurrency.sh makes such a
// company from the large one and runs this. Prints one row per client count.
#include "BarePg.h"
#include "InvoiceInput.h"
#include "ScratchSettings.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "payments/PaymentPosting.h"
#include "platform/AppError.h"
#include "platform/Money.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <latch>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kClientCounts[] = {1, 4, 8};
// How long a client may take to open the company, and to finish after its seconds.
constexpr int kGraceMs = 120000;
const QString kPaymentText = QStringLiteral("Cheque");

double ms(qint64 ns) { return double(ns) / 1e6; }

// What one client did in its seconds.
struct ClientResult
{
    long long invoices = 0;   // saved and paid
    double seconds = 0;       // from the start together to the end of its last posting
    double slowestSaveMs = 0, slowestPostMs = 0;
    std::map<QString, int> errors;   // each failure's words, with how often they came
};

// All the clients of one run together.
struct RunResult
{
    double perSecond = 0;
    double slowestSaveMs = 0, slowestPostMs = 0;
    std::map<QString, int> errors;
    QString failure;   // why the run gave no figure; empty when it gave one

    void add(const ClientResult& c)
    {
        if (c.seconds > 0)
            perSecond += double(c.invoices) / c.seconds;
        slowestSaveMs = std::max(slowestSaveMs, c.slowestSaveMs);
        slowestPostMs = std::max(slowestPostMs, c.slowestPostMs);
        for (const auto& [text, count] : c.errors)
            errors[text] += count;
    }
};

// The invoice every client saves over and over: 50 lines, customer 1, the next number.
struct Invoice
{
    InvoiceHeaderInput header;
    std::vector<InvoiceLineInput> lines;
};

Invoice invoiceOf50Lines()
{
    const std::vector<GridLine> rows = gridOf(50);
    Invoice invoice{headerOf(rows), LinesParse(rows)};
    invoice.header.TakeNextNumber = true;
    return invoice;
}

// ---- one Tavrel: a process of its own ----

// The invoice just saved as the payment window lists it, to be paid in full.
StatementRecord storedInvoice(long id)
{
    auto rs = CompanyDatabase::openDb().OpenRecordset(
        QStringLiteral("SELECT InvoiceNumber, GrandTotal FROM Invoices WHERE InvoiceId = ?"), dbOpenForwardOnly, dbReadOnly,
        {qlonglong(id)});
    if (rs->Eof())
        throw AppError(0, QStringLiteral("the invoice just saved (id %1) is not there").arg(id));
    StatementRecord r;
    r.InvoiceId = id;
    r.InvoiceNumber = rs->Field(0).toDouble();
    r.GrandTotal = rs->Field(1).toDouble();
    r.TotalPayments = 0;
    r.AmountPaid = r.GrandTotal;
    return r;
}

// Opens the company as the program does and says "ready"; at the word to go (a line on its
// input), saves and pays invoices until its seconds are over. Then prints
// "done INVOICES SECONDS SLOWEST_SAVE_MS SLOWEST_POSTING_MS" and an "error COUNT WORDS" line
// for each kind of failure.
int client(const QString& uri, double seconds)
{
    try {
        CompanyDatabase::Opened opened = CompanyDatabase::open(uri);
        if (!opened.hasCompanyDetails) {
            std::fprintf(stderr, "bench_concurrency: the company holds no company details\n");
            return 1;
        }
        CompanyDetails = opened.details;
        CompanyDatabase::install(std::move(opened));
    } catch (const AppError& e) {
        std::fprintf(stderr, "bench_concurrency: the company did not open: %ld : %s\n", e.number(),
                     qPrintable(e.description().simplified()));
        return 1;
    }
    const Invoice invoice = invoiceOf50Lines();
    std::puts("ready");
    std::fflush(stdout);
    char word[16];
    if (!std::fgets(word, sizeof word, stdin))
        return 1;

    ClientResult r;
    QElapsedTimer clock;
    clock.start();
    const qint64 end = qint64(seconds * 1e9);
    while (clock.nsecsElapsed() < end) {
        const char* step = "save";
        try {
            QElapsedTimer t;
            t.start();
            const long id = InvoiceWrite(0, invoice.header, invoice.lines);
            r.slowestSaveMs = std::max(r.slowestSaveMs, ms(t.nsecsElapsed()));
            step = "reading it back";
            const StatementRecord paid = storedInvoice(id);
            step = "posting";
            t.restart();
            PaymentsPostWrite(kPaymentText, invoice.header.InvoiceDate, {paid});
            r.slowestPostMs = std::max(r.slowestPostMs, ms(t.nsecsElapsed()));
            ++r.invoices;
        } catch (const AppError& e) {
            ++r.errors[QStringLiteral("%1: %2 : %3").arg(QLatin1String(step)).arg(e.number()).arg(e.description().simplified())];
        } catch (const std::exception& e) {
            ++r.errors[QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(e.what()))];
        }
    }
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    CompanyDatabase::closeAll();
    std::printf("done %lld %.6f %.3f %.3f\n", r.invoices, r.seconds, r.slowestSaveMs, r.slowestPostMs);
    for (const auto& [text, count] : r.errors)
        std::printf("error %d %s\n", count, qPrintable(text));
    std::fflush(stdout);
    return 0;
}

// What a client printed when done; false when it printed no result line.
bool parseClient(const QByteArray& output, ClientResult& r)
{
    bool done = false;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.value(0) == "done" && f.size() == 5) {
            r.invoices = f[1].toLongLong();
            r.seconds = f[2].toDouble();
            r.slowestSaveMs = f[3].toDouble();
            r.slowestPostMs = f[4].toDouble();
            done = true;
        } else if (f.value(0) == "error" && f.size() > 2) {
            r.errors[QString::fromUtf8(f.mid(2).join(' '))] += f[1].toInt();
        }
    }
    return done;
}

// N Tavrels started, each opening the company; once all are ready they are told to go at once.
RunResult tavrels(const QString& uri, int n, double seconds)
{
    RunResult run;
    std::vector<std::unique_ptr<QProcess>> clients;   // a QProcess ends its process when destroyed
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), uri, QString::number(seconds, 'g', 17)});
        clients.push_back(std::move(p));
    }
    for (auto& p : clients) {
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(kGraceMs)) {
                run.failure = QStringLiteral("a client did not get the company open (its words are above)");
                return run;
            }
        }
        if (p->readLine().trimmed() != "ready") {
            run.failure = QStringLiteral("a client said something other than ready");
            return run;
        }
    }
    for (auto& p : clients)
        p->write("go\n");
    for (auto& p : clients)
        p->waitForBytesWritten();
    for (auto& p : clients) {
        ClientResult c;
        if (!p->waitForFinished(int(seconds * 1000) + kGraceMs) || p->exitStatus() != QProcess::NormalExit
            || p->exitCode() != 0 || !parseClient(p->readAllStandardOutput(), c)) {
            run.failure = QStringLiteral("a client ended without its result (its words are above)");
            return run;
        }
        run.add(c);
    }
    return run;
}

// ---- the baseline: bare libpq connections on threads ----

// The same two transactions as the Tavrel clients, statement by statement, for `seconds`.
ClientResult bareClient(PGconn* c, const Invoice& invoice, double seconds)
{
    static const QByteArray takeNumber = "SELECT \"NextInvoiceNumber\" FROM \"Company Details\" FOR UPDATE";
    static const QByteArray advance = "UPDATE \"Company Details\" SET \"NextInvoiceNumber\" = $1";
    static const QByteArray insertInvoice =
        "INSERT INTO \"Invoices\" (\"InvoiceNumber\", \"CustomerId\", \"InvoiceDate\", \"Discount\", \"TaxRate\", "
        "\"SubTotal\", \"TaxTotal\", \"GrandTotal\", \"TotalPayments\") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 0) "
        "RETURNING \"InvoiceId\"";
    static const QByteArray lockInvoice =
        "SELECT \"GrandTotal\", \"TotalPayments\" FROM \"Invoices\" WHERE \"InvoiceId\" = $1 FOR UPDATE";
    static const QByteArray insertPayment = "INSERT INTO \"Payments\" (\"InvoiceId\", \"PaymentAmount\", "
                                            "\"PaymentText\", \"PaymentDate\") VALUES ($1, $2, $3, $4)";
    static const QByteArray payTotal = "UPDATE \"Invoices\" SET \"TotalPayments\" = (SELECT sum(\"PaymentAmount\") FROM "
                                       "\"Payments\" WHERE \"InvoiceId\" = $1) WHERE \"InvoiceId\" = $1";
    const InvoiceHeaderInput& h = invoice.header;
    const QByteArray date = h.InvoiceDate.toString(Qt::ISODate).toUtf8();
    const QByteArray customer = QByteArray::number(qlonglong(h.CustomerId));
    const QByteArray subTotal = BarePg::number(Money::cents(h.SubTotal));
    const QByteArray taxTotal = BarePg::number(Money::cents(h.TaxTotal));
    const QByteArray grandTotal = BarePg::number(Money::cents(Money::cents(h.SubTotal) + Money::cents(h.TaxTotal)));
    const QByteArray payment = kPaymentText.toUtf8();

    // A failed statement leaves the transaction aborted; ROLLBACK ends it for the next one.
    const auto finish = [&](const char* step, QByteArray& error, ClientResult& r) {
        if (error.isEmpty()) {
            BarePg::run(c, "COMMIT", {}, error);
            if (error.isEmpty())
                return true;
        } else {
            QByteArray ignored;
            BarePg::run(c, "ROLLBACK", {}, ignored);
        }
        ++r.errors[QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromUtf8(error).simplified())];
        return false;
    };
    ClientResult r;
    QElapsedTimer clock;
    clock.start();
    const qint64 end = qint64(seconds * 1e9);
    while (clock.nsecsElapsed() < end) {
        QByteArray error;
        QElapsedTimer t;
        t.start();
        BarePg::run(c, "BEGIN", {}, error);
        const QByteArray number = BarePg::run(c, takeNumber, {}, error);
        BarePg::run(c, advance, {BarePg::number(number.toDouble() + 1)}, error);
        const QByteArray id = BarePg::run(
            c, insertInvoice,
            {number, customer, date, BarePg::number(h.Discount), BarePg::number(h.TaxRate), subTotal, taxTotal, grandTotal},
            error);
        BarePg::linesInsert(c, id, invoice.lines, error);
        if (!finish("save", error, r))
            continue;
        r.slowestSaveMs = std::max(r.slowestSaveMs, ms(t.nsecsElapsed()));

        t.restart();
        BarePg::run(c, "BEGIN", {}, error);
        const QByteArray total = BarePg::run(c, lockInvoice, {id}, error);
        BarePg::run(c, insertPayment, {id, total, payment, date}, error);
        BarePg::run(c, payTotal, {id}, error);
        if (!finish("posting", error, r))
            continue;
        r.slowestPostMs = std::max(r.slowestPostMs, ms(t.nsecsElapsed()));
        ++r.invoices;
    }
    r.seconds = double(clock.nsecsElapsed()) / 1e9;
    return r;
}

// N bare connections made first; their threads start together.
RunResult bare(const QByteArray& uri, const Invoice& invoice, int n, double seconds)
{
    RunResult run;
    std::vector<PGconn*> connections;
    for (int i = 0; i < n; ++i)
        connections.push_back(BarePg::connect(uri));
    const bool connected = std::all_of(connections.begin(), connections.end(),
                                       [](PGconn* c) { return PQstatus(c) == CONNECTION_OK; });
    if (connected) {
        std::vector<ClientResult> results(n);
        std::latch start(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = bareClient(connections[i], invoice, seconds);
            });
        for (std::thread& t : threads)
            t.join();
        for (const ClientResult& c : results)
            run.add(c);
    } else {
        run.failure = QStringLiteral("a bare connection failed (the server's words are above)");
    }
    for (PGconn* c : connections)
        PQfinish(c);
    return run;
}

// ---- the whole measurement ----

// Invoice numbers held by more than one invoice: the saves must never add one.
long long numbersHeldTwice(PGconn* c)
{
    QByteArray error;
    const QByteArray count = BarePg::run(
        c, "SELECT count(*) FROM (SELECT 1 FROM \"Invoices\" GROUP BY \"InvoiceNumber\" HAVING count(*) > 1) AS twice", {},
        error);
    return error.isEmpty() ? count.toLongLong() : -1;
}

QString figure(double value, const RunResult& run) { return run.failure.isEmpty() ? QString::number(value, 'f', 1) : QStringLiteral("-"); }

int measure(const QString& uri, double seconds)
{
    PGconn* check = BarePg::connect(uri.toUtf8());
    if (PQstatus(check) != CONNECTION_OK) {
        PQfinish(check);
        return 1;
    }
    QByteArray error;
    const QByteArray firstNew = BarePg::run(check, "SELECT coalesce(max(\"InvoiceId\"), 0) FROM \"Invoices\"", {}, error);
    const long long twiceBefore = numbersHeldTwice(check);
    if (!error.isEmpty() || twiceBefore < 0) {
        std::fprintf(stderr, "bench_concurrency: %s is not a company: %s\n", qPrintable(uri), error.constData());
        PQfinish(check);
        return 1;
    }
    const Invoice invoice = invoiceOf50Lines();

    std::printf("%g seconds per run, invoices of 50 lines saved and then paid in full\n\n", seconds);
    std::printf("%7s  %17s  %15s  %6s  %22s  %15s  %25s  %23s\n", "clients", "Tavrel invoices/s", "bare invoices/s",
                "ratio", "Tavrel slowest save ms", "bare slowest ms", "Tavrel slowest posting ms",
                "bare slowest posting ms");
    std::fflush(stdout);
    bool measured = true;
    std::vector<QString> findings;
    for (const int n : kClientCounts) {
        const RunResult t = tavrels(uri, n, seconds);
        const RunResult b = bare(uri.toUtf8(), invoice, n, seconds);
        const bool both = t.failure.isEmpty() && b.failure.isEmpty() && t.perSecond > 0 && b.perSecond > 0;
        std::printf("%7d  %17s  %15s  %6s  %22s  %15s  %25s  %23s\n", n, qPrintable(figure(t.perSecond, t)),
                    qPrintable(figure(b.perSecond, b)),
                    both ? qPrintable(QString::number(t.perSecond / b.perSecond, 'f', 2)) : "-",
                    qPrintable(figure(t.slowestSaveMs, t)), qPrintable(figure(b.slowestSaveMs, b)),
                    qPrintable(figure(t.slowestPostMs, t)), qPrintable(figure(b.slowestPostMs, b)));
        std::fflush(stdout);
        for (const auto& [side, run] : {std::pair{"Tavrel", &t}, std::pair{"bare", &b}}) {
            const QString who = QStringLiteral("%1 with %2 client%3").arg(QLatin1String(side)).arg(n).arg(n == 1 ? "" : "s");
            if (!run->failure.isEmpty())
                findings.push_back(QStringLiteral("%1: no figure: %2").arg(who, run->failure));
            else if (run->perSecond <= 0)
                findings.push_back(QStringLiteral("%1: no invoice saved and paid").arg(who));
            for (const auto& [text, count] : run->errors)
                findings.push_back(QStringLiteral("%1: %2 times %3").arg(who).arg(count).arg(text));
        }
        measured = measured && both;
    }

    // What the saves left behind: no number twice, every invoice of these runs paid in full.
    const long long twiceAfter = numbersHeldTwice(check);
    const QByteArray unpaid = BarePg::run(
        check, "SELECT count(*) FROM \"Invoices\" WHERE \"InvoiceId\" > $1 AND \"TotalPayments\" <> \"GrandTotal\"",
        {firstNew}, error);
    const QByteArray added = BarePg::run(check, "SELECT count(*) FROM \"Invoices\" WHERE \"InvoiceId\" > $1", {firstNew}, error);
    PQfinish(check);
    std::printf("\n%s invoices added; %s of them not paid in full; invoice numbers held twice: %lld before, %lld after\n",
                added.constData(), unpaid.constData(), twiceBefore, twiceAfter);
    if (twiceAfter != twiceBefore)
        findings.push_back(QStringLiteral("the runs left %1 more invoice numbers held twice").arg(twiceAfter - twiceBefore));
    for (const QString& f : findings)
        std::printf("%s\n", qPrintable(f));
    if (!measured)
        return 1;
    // A figure with failed saves or postings beside it is not one to quote without them.
    return findings.empty() && unpaid.toLongLong() == 0 ? 0 : 2;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    ScratchSettings::keepIn(home);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--client"))
        return client(args.at(2), args.at(3).toDouble());

    const QString uri = qEnvironmentVariable("TAVREL_SERVER_URI");
    if (uri.isEmpty()) {
        std::fprintf(stderr, "bench_concurrency: no server company given: set TAVREL_SERVER_URI to its address "
                             "(postgresql://user@host:port/database); bench/concurrency.sh makes one and runs this.\n");
        return 1;
    }
    bool ok = true;
    const QString given = qEnvironmentVariable("TAVREL_BENCH_SECONDS");
    const double seconds = given.isEmpty() ? 10 : given.toDouble(&ok);
    if (!ok || seconds <= 0) {
        std::fprintf(stderr, "bench_concurrency: TAVREL_BENCH_SECONDS must be a number of seconds above 0, not %s\n",
                     qPrintable(given));
        return 1;
    }
    return measure(uri, seconds);
}
