// A company on a PostgreSQL server, each figure next to a bare libpq baseline from the same
// run: Brimlet's copy of the large company to the server next to a bare COPY FROM STDIN of
// the same rows; opening the server company as Tavrel does; the invoice list filled next to
// a bare binary COPY TO of the same rows and columns; a new invoice of 50 lines saved next
// to a bare transaction of the same statements. The server comes from the PG* variables
// (run it under `pg_virtualenv -t`); the company file from TAVREL_LARGE_DB; a server database
// to copy it to once and keep, if wanted, from TAVREL_SERVER_COMPANY.
#include "BarePg.h"
#include "InvoiceInput.h"
#include "LargeDb.h"
#include "ScratchSettings.h"
#include "database/CompanyCopy.h"
#include "database/Database.h"
#include "database/PasswordVerifier.h"
#include "database/PgDialect.h"
#include "database/RowScan.h"
#include "database/Schema.h"
#include "database/company/CompanyDatabase.h"
#include "invoicing/InvoiceCalculation.h"
#include "invoicing/InvoiceStore.h"
#include "masterdata/CompanyDetails.h"
#include "masterdata/PickListData.h"
#include "platform/AppError.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
QString g_path;          // the company file
QString g_company;       // the server database holding its copy, once made
int g_databases = 0;

QString env(const char* name, const char* fallback = "")
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}

// The address of a database of the server the PG* variables name (its password comes
// from PGPASSWORD or ~/.pgpass, as libpq finds it).
QString uriOf(const QString& database)
{
    QString uri = QStringLiteral("postgresql://");
    if (!env("PGUSER").isEmpty())
        uri += QString::fromLatin1(QUrl::toPercentEncoding(env("PGUSER"))) + QLatin1Char('@');
    uri += QString::fromLatin1(QUrl::toPercentEncoding(env("PGHOST", "localhost")));
    if (!env("PGPORT").isEmpty())
        uri += QLatin1Char(':') + env("PGPORT");
    return uri + QLatin1Char('/') + database;
}

PGconn* connectTo(const QString& database) { return BarePg::connect(uriOf(database).toUtf8()); }

using BarePg::exec;

void createDatabase(const QString& name)
{
    PGconn* c = connectTo(QStringLiteral("postgres"));
    exec(c, QStringLiteral("CREATE DATABASE ") + name);
    PQfinish(c);
}

// A new empty database of the server.
QString newDatabase()
{
    const QString name = QStringLiteral("tavrel_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_databases);
    createDatabase(name);
    return name;
}

void dropDatabase(const QString& name)
{
    PGconn* c = connectTo(QStringLiteral("postgres"));
    exec(c, QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    PQfinish(c);
}

QStringList companyTables() { return QStringList{QLatin1String(Schema::kMetaTable)} + Schema::tables(); }

// The server company the reading and saving benchmarks work on: the large company copied once.
bool ensureCompany(benchmark::State& state)
{
    if (!g_company.isEmpty())
        return true;
    // A database named by TAVREL_SERVER_COMPANY that holds the copy already is used as it is.
    const QString kept = env("TAVREL_SERVER_COMPANY");
    if (!kept.isEmpty()) {
        PGconn* c = PQconnectdb(uriOf(kept).toUtf8().constData());
        const bool there = PQstatus(c) == CONNECTION_OK;
        PQfinish(c);
        if (there) {
            g_company = kept;
            return true;
        }
        createDatabase(kept);
    }
    const QString name = kept.isEmpty() ? newDatabase() : kept;
    try {
        CompanyCopy::copy(g_path, uriOf(name), PasswordVerifier::databasePassword());
    } catch (const AppError& e) {
        state.SkipWithError(e.description().toStdString().c_str());
        return false;
    }
    g_company = name;
    return true;
}

void openCompany()
{
    if (!CompanyDb)
        CompanyDatabase::install(CompanyDatabase::open(uriOf(g_company)));
}

// (1) Brimlet --copy: every row into an empty server database, then checked against the file.
void CopyToServer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = newDatabase();
        state.ResumeTiming();
        try {
            CompanyCopy::copy(g_path, uriOf(name), PasswordVerifier::databasePassword());
        } catch (const AppError& e) {
            state.SkipWithError(e.description().toStdString().c_str());
        }
        state.PauseTiming();
        dropDatabase(name);
        state.ResumeTiming();
    }
}
BENCHMARK(CopyToServer)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: the same rows read bare from the file and sent with COPY FROM STDIN in one
// transaction into the company's tables, made beforehand (not timed).
void BareCopyFromStdin(benchmark::State& state)
{
    sqlite3* file = LargeDb::openBare(state, g_path);
    if (!file)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = newDatabase();
        PGconn* c = connectTo(name);
        exec(c, PgDialect::schema());
        state.ResumeTiming();
        exec(c, QStringLiteral("BEGIN"));
        long long rows = 0;
        for (const QString& table : companyTables()) {
            const QStringList columns = PgDialect::columns(table);
            QStringList quoted;
            for (const QString& col : columns)
                quoted << PgDialect::quote(col);
            exec(c, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(PgDialect::quote(table), quoted.join(QLatin1Char(','))));
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(file, QStringLiteral("SELECT %1 FROM \"%2\"").arg(quoted.join(QLatin1Char(',')), table).toUtf8().constData(),
                               -1, &stmt, nullptr);
            QByteArray buf;
            char number[32];
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                for (int i = 0; i < columns.size(); ++i) {
                    if (i)
                        buf += '\t';
                    switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_NULL: buf += "\\N"; break;
                    case SQLITE_INTEGER:
                        buf += QByteArray::number(qlonglong(sqlite3_column_int64(stmt, i)));
                        break;
                    case SQLITE_FLOAT:
                        std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(stmt, i));
                        buf += number;
                        break;
                    default: {
                        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                        const int n = sqlite3_column_bytes(stmt, i);
                        for (int k = 0; k < n; ++k) {
                            const char ch = t[k];
                            if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r') {
                                buf += '\\';
                                buf += ch == '\t' ? 't' : ch == '\n' ? 'n' : ch == '\r' ? 'r' : '\\';
                            } else {
                                buf += ch;
                            }
                        }
                    }
                    }
                }
                buf += '\n';
                if (buf.size() > 256 * 1024) {
                    PQputCopyData(c, buf.constData(), int(buf.size()));
                    buf.clear();
                }
            }
            sqlite3_finalize(stmt);
            PQputCopyData(c, buf.constData(), int(buf.size()));
            PQputCopyEnd(c, nullptr);
            while (PGresult* r = PQgetResult(c)) {
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    state.SkipWithError(PQresultErrorMessage(r));
                PQclear(r);
            }
        }
        exec(c, QStringLiteral("COMMIT"));
        state.counters["rows"] = double(rows);
        state.PauseTiming();
        PQfinish(c);
        dropDatabase(name);
        state.ResumeTiming();
    }
    sqlite3_close(file);
}
BENCHMARK(BareCopyFromStdin)->Unit(benchmark::kMillisecond)->Iterations(1);

// (2) Opening the server company as Tavrel does: the connection, the password check, the
// company details and the kept lists.
void OpenServerCompany(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    CompanyDatabase::closeAll();
    for (auto _ : state) {
        CompanyDatabase::install(CompanyDatabase::open(uriOf(g_company)));
        state.PauseTiming();
        CompanyDatabase::closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenServerCompany)->Unit(benchmark::kMillisecond);

// Baseline for the open: a bare libpq connection and one query.
void BareConnect(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    for (auto _ : state) {
        PGconn* c = connectTo(g_company);
        exec(c, QStringLiteral("SELECT 1"));
        PQfinish(c);
    }
}
BENCHMARK(BareConnect)->Unit(benchmark::kMillisecond);

// (3) The invoice list's rows, as the pick list fills it (customers, then every invoice).
void InvoiceListRows(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    openCompany();
    for (auto _ : state) {
        const auto rows = PickListData::rows(1);
        state.counters["rows"] = double(rows.size());
    }
}
BENCHMARK(InvoiceListRows)->Unit(benchmark::kMillisecond);

// The invoice list's query alone through the engine's row reader.
void InvoiceListScan(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    openCompany();
    for (auto _ : state) {
        RowScan scan(*CompanyDb,
                     QStringLiteral("SELECT InvoiceId, CustomerId, InvoiceNumber, InvoiceDate, GrandTotal, "
                                    "TotalPayments FROM Invoices"),
                     RowScan::Rows::Many);
        long long rows = 0;
        double sum = 0;
        qint64 day = 0;
        while (scan.next()) {
            ++rows;
            sum += double(scan.integer(0) + scan.integer(1)) + scan.number(2) + scan.number(4) + scan.number(5);
            scan.day(3, day);
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = double(rows);
    }
}
BENCHMARK(InvoiceListScan)->Unit(benchmark::kMillisecond);

// Walks a binary COPY's rows, touching every field: what a reader of them must do at least.
long long binaryCopyRows(PGconn* c, const QString& select, long long& bytes)
{
    long long rows = 0;
    exec(c, QStringLiteral("COPY (%1) TO STDOUT (FORMAT binary)").arg(select));
    char* data = nullptr;
    int n;
    bool header = true;
    while ((n = PQgetCopyData(c, &data, 0)) > 0) {
        const char* p = data;
        const char* end = data + n;
        if (header) {
            p += 19;   // signature, flags, extension length
            header = false;
        }
        while (p + 2 <= end) {
            const qint16 fields = qint16((quint8(p[0]) << 8) | quint8(p[1]));
            p += 2;
            if (fields < 0)
                break;
            ++rows;
            for (int f = 0; f < fields && p + 4 <= end; ++f) {
                qint32 len;
                std::memcpy(&len, p, 4);
                len = qFromBigEndian(len);
                p += 4;
                if (len > 0) {
                    bytes += quint8(p[0]) + len;
                    p += len;
                }
            }
        }
        PQfreemem(data);
    }
    while (PGresult* r = PQgetResult(c))
        PQclear(r);
    return rows;
}

// Baseline: the same rows and columns (customers, then invoices) by a bare binary COPY TO.
void BareInvoiceListCopy(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    PGconn* c = connectTo(g_company);
    const QString customers = PgDialect::translate(QStringLiteral("SELECT CustomerId, CustomerRef, CustomerName FROM Customers"));
    const QString invoices = PgDialect::translate(QStringLiteral(
        "SELECT InvoiceId, CustomerId, InvoiceNumber, InvoiceDate, GrandTotal, TotalPayments FROM Invoices"));
    for (auto _ : state) {
        long long bytes = 0;
        binaryCopyRows(c, customers, bytes);
        const long long rows = binaryCopyRows(c, invoices, bytes);
        benchmark::DoNotOptimize(bytes);
        state.counters["rows"] = double(rows);
    }
    PQfinish(c);
}
BENCHMARK(BareInvoiceListCopy)->Unit(benchmark::kMillisecond);

// (4) A new invoice of 50 lines saved as the invoice window saves it.
void SaveInvoiceOf50Lines(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    openCompany();
    if (!CompanyDetailsRead(*CompanyDb, CompanyDetails)) {
        state.SkipWithError("no company details");
        return;
    }
    const std::vector<GridLine> rows = gridOf(50);
    InvoiceHeaderInput h = headerOf(rows);
    const std::vector<InvoiceLineInput> lines = LinesParse(rows);
    for (auto _ : state) {
        h.InvoiceNumber = CompanyDetails.NextInvoiceNumber;
        benchmark::DoNotOptimize(InvoiceWrite(0, h, lines));
    }
}
BENCHMARK(SaveInvoiceOf50Lines)->Unit(benchmark::kMillisecond);

// Baseline: the same statements in a bare libpq transaction, each value a parameter.
void BareSaveInvoiceOf50Lines(benchmark::State& state)
{
    if (!ensureCompany(state))
        return;
    CompanyDatabase::closeAll();   // the company is held by one program at a time
    PGconn* c = connectTo(g_company);
    const std::vector<GridLine> rows = gridOf(50);
    const InvoiceHeaderInput h = headerOf(rows);
    const std::vector<InvoiceLineInput> lines = LinesParse(rows);
    const QByteArray next = PgDialect::translate(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = ?")).toUtf8();
    const QByteArray head = PgDialect::translate(QStringLiteral(
        "INSERT INTO Invoices (InvoiceNumber, CustomerId, InvoiceDate, Discount, TaxRate, SubTotal, TaxTotal, "
        "GrandTotal, TotalPayments) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0) RETURNING InvoiceId")).toUtf8();
    const auto num = BarePg::number;
    // Numbers from the company's next one on, as the save takes them: a number held twice is refused.
    QByteArray error;
    double number = BarePg::run(c, "SELECT \"NextInvoiceNumber\" FROM \"Company Details\"", {}, error).toDouble() - 1;
    for (auto _ : state) {
        exec(c, QStringLiteral("BEGIN"));
        BarePg::run(c, next, {num(++number + 1)}, error);
        const QByteArray id = BarePg::run(c, head, {num(number), "1", "2026-03-01", num(h.Discount), num(h.TaxRate),
                                                    num(h.SubTotal), num(h.TaxTotal), num(h.SubTotal + h.TaxTotal)},
                                          error);
        BarePg::linesInsert(c, id, lines, error);
        exec(c, QStringLiteral("COMMIT"));
        if (!error.isEmpty())
            state.SkipWithError(error.constData());
    }
    PQfinish(c);
}
BENCHMARK(BareSaveInvoiceOf50Lines)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("PGHOST")) {
        std::fprintf(stderr, "bench_server: no server given (PGHOST is not set); run it under `pg_virtualenv -t`.\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Saving an invoice also stores the company details' settings: keep those away from
    // the user's own.
    QTemporaryDir home;
    ScratchSettings::keepIn(home);
    QApplication app(argc, argv);
    g_path = LargeDb::pathOrComplain("bench_server");
    if (g_path.isEmpty())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompanyDatabase::closeAll();
    if (!g_company.isEmpty() && qEnvironmentVariableIsEmpty("TAVREL_SERVER_COMPANY"))
        dropDatabase(g_company);
    return 0;
}
