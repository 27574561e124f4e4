#pragma once
// The history of changes. Every action that writes records one change set in the same
// transaction as its rows: when, who, what in words, and each row it inserted, changed or
// deleted with its values before and after. The engine records the rows (see
// Engine::Connection::setChangeSet); a ChangeSet is the one way to open a set.
#include <QDate>
#include <QPair>
#include <QString>

class Database;
class Workspace;

namespace History {
// The kinds of record a change set is about, as the History window filters them.
inline constexpr char kInvoice[] = "Invoice";
inline constexpr char kCustomer[] = "Customer";
inline constexpr char kProduct[] = "Product";
inline constexpr char kPaymentTerm[] = "Payment term";
inline constexpr char kAddress[] = "Address";
inline constexpr char kPayment[] = "Payment";
inline constexpr char kCompany[] = "Company details";
inline constexpr char kPurge[] = "Purge";
inline constexpr char kImport[] = "Import";
inline constexpr char kUndo[] = "Undo";

// Removes the change sets made before `day`, with their rows, in one transaction; returns
// how many. The one way anything but the recording itself changes the history.
long pruneBefore(Workspace& ws, Database& db, const QDate& day);
// How many change sets and rows the history holds (0 and 0 for a file made before it).
QPair<qint64, qint64> size(Database& db);
}

class ChangeSet
{
public:
    // Inside the action's transaction on `db`: writes the set's heading (now, who, `action` in
    // words, the kind of record) and makes it current, so every row written on `db` until
    // it ends is recorded in it. Inside another open set it adds to that one instead.
    // Throws DbError(TransactionState) outside a transaction.
    ChangeSet(Database& db, const QString& action, const QString& kind);
    // No longer current. A set that recorded no row is not kept. RecordsAffected stays as
    // the caller's last statement left it.
    ~ChangeSet();
    ChangeSet(const ChangeSet&) = delete;
    ChangeSet& operator=(const ChangeSet&) = delete;

    // For words known only after the write (the number a new invoice took).
    void setAction(const QString& action);
    qint64 id() const { return m_id; }

private:
    Database& m_db;
    qint64 m_id = 0;
    qint64 m_outer = 0;   // the set that was current before; this one joined it when not 0
};
