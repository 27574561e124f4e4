#pragma once
#include "platform/AppError.h"
#include <QString>

// Failures of the engine layer. Errors raised by SQLite carry SQLite's primary result
// code as their number and its message as their description (5 = "database is locked",
// 26 = "file is not a database", 11 = "database disk image is malformed"); the engine's
// own checks use the numbers below.
class DbError : public AppError
{
public:
    using AppError::AppError;
};

namespace DbErr {
constexpr long NoCurrentRecord = 3021;     // "No current record."
constexpr long UpdateWithoutEdit = 3020;   // "Update or CancelUpdate without AddNew or Edit."
constexpr long FileNotFound = 3024;        // "Could not find file '<path>'."
constexpr long ReadOnly = 3027;            // "Cannot update. Database or object is read-only."
constexpr long BadPassword = 3031;         // "Not a valid password."
constexpr long NotOpen = 3420;             // "Object invalid or no longer set."
constexpr long ItemNotFound = 3265;        // "Item not found in this collection."
constexpr long NotCompanyDatabase = 3343;  // "Unrecognized database format '<path>'."
constexpr long NoKey = 3251;               // "Operation is not supported for this type of object."
constexpr long TransactionState = 3034;    // "You tried to commit or rollback without first beginning a transaction."
constexpr long RecordDeleted = 3167;       // "Record is deleted." (by someone else, before Update)
constexpr long DatabaseExists = 3204;      // "Database '<path>' already exists."
constexpr long SaveHeld = 3046;            // "Could not save; the file is still being checked."
constexpr long FieldTooSmall = 3163;       // "The field is too small to accept the amount of data ..."
// A company on a database server.
constexpr long ServerUnavailable = 4001;   // the server cannot be reached (not running, wrong host or port)
constexpr long PasswordNeeded = 4002;      // the server asks for a password and none was given
constexpr long ConnectionLost = 4003;      // the connection broke; the work in progress was not saved
constexpr long ServerFault = 4004;         // the server refused a statement (its own message follows)
constexpr long RowChanged = 4005;          // another program changed or deleted the record since it was read
constexpr long OthersIn = 4006;            // work that needs the company alone, while others have it open
constexpr long CompanyHeld = 4007;         // another program has the company to itself for a while
constexpr long Crossed = 4008;             // the server undid a save that crossed another's (deadlock, serialization)
constexpr long DuplicateValue = 3022;      // a value a unique index already holds

// A text longer than its column's declared size (FieldTooSmall), naming the column.
DbError textTooLong(const QString& column, int size);

// True for the engine's numbers that mean the file itself is damaged (SQLITE_CORRUPT 11,
// SQLITE_NOTADB 26).
inline bool showsDamage(long number) { return number == 11 || number == 26; }
}
