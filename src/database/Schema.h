#pragma once
#include <QString>
#include <QStringList>

// The layout every company database carries.
namespace Schema {
// The CREATE statements of resources/schema.sql.
QString sql();
// The business tables, in the order they are created (without TavrelMeta).
QStringList tables();
// The tables of the history of changes, and their CREATE statements (the end of sql()).
// A file made before them has none until its first recorded change.
QStringList historyTables();
QString historySql();
// TavrelMeta rows identifying the file as ours.
inline constexpr const char* kMetaTable = "TavrelMeta";
inline constexpr const char* kFormatName = "Format";
inline constexpr const char* kFormatValue = "Tavrel company database";
inline constexpr const char* kFormatVersionName = "FormatVersion";
inline constexpr int kFormatVersion = 1;
// Makes a new, empty company database at `path` (which must not exist): the schema, the
// format rows and the verifier of `password`. Throws DbError.
void create(const QString& path, const QString& password);
}
