// The two tables of the native database: their CREATE statements and the column layout
// that every appended data chunk must follow.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrik {

// The column types the two tables use.
enum class ColumnType : uint8_t {
  kInt32,        // INTEGER
  kInt16,        // SMALLINT
  kUInt32,       // UINTEGER
  kUInt16,       // USMALLINT
  kUInt8,        // UTINYINT
  kBool,         // BOOLEAN
  kText,         // VARCHAR
  kTimestampTz,  // TIMESTAMPTZ, microseconds UTC
  kTextList,     // VARCHAR[]
  kUInt16List,   // USMALLINT[]
  kUInt8List,    // UTINYINT[]
  kTextMap,      // MAP(VARCHAR, VARCHAR)
};

// SQL spelling of a column type, as DESCRIBE shows it.
std::string_view column_type_name(ColumnType type);

struct ColumnSpec {
  std::string_view name;
  ColumnType type;
  bool nullable;
};

struct TableSchema {
  std::string_view table;
  std::span<const ColumnSpec> columns;
};

// Shared, immutable layouts of `games` (32 columns) and `annotations` (5 columns).
const TableSchema& games_schema();
const TableSchema& annotations_schema();

// The exact CREATE TABLE texts (no trailing semicolon or line feed).
std::string games_table_statement();
std::string annotations_table_statement();

}  // namespace tavrik
