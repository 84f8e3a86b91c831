// The two tables of the native database: their CREATE statements and the column layout
// that every appended data chunk must follow.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// What a column holds: what the game itself says (its tags, moves, set-up position and
// annotations), or a value the import derives from it or keeps for itself (move count,
// material minima, promotion flags, timestamps). A reader that rebuilds the games reads the
// first kind only.
enum class ColumnRole : uint8_t { kGame, kDerived };

struct ColumnDef {
  std::string_view name;
  ColumnType type;
  bool nullable;
  ColumnRole role = ColumnRole::kGame;
};

struct TableSchema {
  std::string_view table;
  std::span<const ColumnDef> columns;
};

// Shared, immutable layouts of `games` (32 columns) and `annotations` (5 columns).
const TableSchema& games_schema();
const TableSchema& annotations_schema();

// The game columns (role kGame) of `schema`, in table order.
std::vector<std::string_view> game_columns(const TableSchema& schema);

// "SELECT <the game columns> FROM <table>" (comma-separated, in table order).
std::string select_game_columns(const TableSchema& schema);

// The exact CREATE TABLE texts (no trailing semicolon or line feed).
std::string games_table_statement();
std::string annotations_table_statement();

}  // namespace tavrik
