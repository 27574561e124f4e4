#pragma once
// The bare libpq baselines of the server benchmarks: a connection, statements with every
// value a bound parameter, and the invoice lines a save writes.
#include "invoicing/InvoiceCalculation.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <libpq-fe.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace BarePg {

// A connection to the server database `uri` names; when it failed (PQstatus), says why.
inline PGconn* connect(const QByteArray& uri)
{
    PGconn* c = PQconnectdb(uri.constData());
    if (PQstatus(c) != CONNECTION_OK)
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), PQerrorMessage(c));
    return c;
}

// A statement without values (BEGIN, COMMIT, DDL, the start of a COPY). False, after saying
// why, when the server refused it.
inline bool exec(PGconn* c, const QString& sql)
{
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN
                    || status == PGRES_COPY_OUT;
    if (!ok)
        std::fprintf(stderr, "%s: %s", qPrintable(QCoreApplication::applicationName()), PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

// A number written so that the server reads back the same double.
inline QByteArray number(double d) { return QByteArray::number(d, 'g', 17); }

// One statement with its values as parameters (a null QByteArray is NULL), sent as text.
// Returns the first column of the first row, null when there is none. When the server
// refuses it, `error` gets its message (a later refusal does not replace an earlier one).
inline QByteArray run(PGconn* c, const QByteArray& sql, const std::vector<QByteArray>& values, QByteArray& error)
{
    std::vector<const char*> p;
    for (const QByteArray& v : values)
        p.push_back(v.isNull() ? nullptr : v.constData());
    PGresult* r = PQexecParams(c, sql.constData(), int(p.size()), nullptr, p.data(), nullptr, nullptr, 0);
    const QByteArray first = PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK && error.isEmpty())
        error = QByteArray(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return first;
}

// The lines of the invoice `id`, a hundred to an INSERT, as the save writes them.
inline void linesInsert(PGconn* c, const QByteArray& id, const std::vector<InvoiceLineInput>& lines, QByteArray& error)
{
    constexpr std::size_t kPerStatement = 100;
    for (std::size_t first = 0; first < lines.size(); first += kPerStatement) {
        const std::size_t count = std::min(kPerStatement, lines.size() - first);
        QByteArray sql = "INSERT INTO \"Invoice Details\" (\"InvoiceId\", \"InvoiceLine\", \"Quantity\", "
                         "\"UnitPrice\", \"taxable\") VALUES ";
        std::vector<QByteArray> values;
        for (std::size_t i = 0; i < count; ++i) {
            const InvoiceLineInput& l = lines[first + i];
            const int p = int(i) * 5;
            sql += (i == 0 ? "" : ", ") + QByteArray("($") + QByteArray::number(p + 1) + ", $" + QByteArray::number(p + 2)
                   + ", $" + QByteArray::number(p + 3) + ", $" + QByteArray::number(p + 4) + ", $"
                   + QByteArray::number(p + 5) + ")";
            values.insert(values.end(), {id, l.text.toUtf8(), l.quantity ? number(*l.quantity) : QByteArray(),
                                         number(l.unitPrice), QByteArray(l.taxable ? "true" : "false")});
        }
        run(c, sql, values, error);
    }
}

}
