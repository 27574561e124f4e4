#pragma once
// The company's SQL as PostgreSQL reads it. SQL is written once, as SQLite reads it; these
// functions say once where the server's dialect differs. Pure text: no server is needed.
#include <QString>
#include <QStringList>

namespace PgDialect {

// The hidden row key of a table without a whole-number primary key ([Company Details],
// TavrelMeta): filled by the server, never shown among the table's columns.
inline constexpr char kRowKey[] = "tavrel_rowid";

// The statement as PostgreSQL reads it: `?` and `?N` become `$N`; [name] and names of the
// company's tables and columns, written in any case, become the quoted names as the schema
// spells them (the server folds unquoted names to lower case); an alias after AS keeps
// the spelling it is written with; COLLATE NOCASE and FOLDED become the case folding they
// stand for. String literals and comments are left as they are. `paramCount` receives the
// number of parameters the statement takes.
QString translate(const QString& sql, int* paramCount = nullptr);

// The statements of a script, split at the semicolons outside literals and comments
// (without them), leaving out empty ones.
QStringList statements(const QString& sql);

// The company schema as PostgreSQL DDL, made from the same text as the file's; with
// `only`, the DDL of those tables (and their indexes) alone.
QString schema(const QStringList& only = {});

// The name of a company table as the schema spells it; empty for a name not in it.
QString tableName(const QString& name);
// The declared type (as the file's schema writes it, "VARCHAR(30)") of a column of a
// company table; empty when the schema has no such column.
QString declaredType(const QString& table, const QString& column);
// The columns of a company table in their order, as the server's schema spells them (a
// name the file's schema spells two ways takes its first spelling); empty for an unknown
// table.
QStringList columns(const QString& table);
// The table's whole-number primary key column, empty when it has none.
QString keyColumn(const QString& table);
// `name` in double quotes, with any double quote in it doubled.
QString quote(const QString& name);

}
