/*
 * Holds the layout of both tables in two forms: constexpr column arrays, which code can inspect,
 * and CREATE TABLE texts, which DuckDB runs. The accessors hand out the arrays as schemas, and the
 * SELECT builder filters them by role, so a column's role decides whether it is read back. Nothing
 * here derives one form from the other, so a change to a column has to be made in both, and in the
 * column positions of games_chunk.cpp.
 */
#include "columnar/table_schema.h"

#include <array>

namespace tavrik {

namespace {

using T = ColumnType;

// The array's order is the table's order. The count of 32 is fixed in the type: one row too many
// does not compile, but one too few leaves a last column with an empty name. Columns without a
// role take the default kGame, so a new derived column must say kDerived or it will be read back
// as game data.
constexpr std::array<ColumnDef, 32> kGamesColumns{{
    {"game_id", T::kInt32, false},
    {"event", T::kText, true},
    {"site", T::kText, true},
    {"date", T::kUInt32, true},
    {"round", T::kText, true},
    {"white", T::kText, true},
    {"black", T::kText, true},
    {"result", T::kUInt8, true},
    {"white_elo", T::kUInt16, true},
    {"black_elo", T::kUInt16, true},
    {"eco", T::kText, true},
    {"annotator", T::kText, true},
    {"time_control", T::kText, true},
    {"move_count", T::kInt16, true, ColumnRole::kDerived},
    {"tags", T::kTextList, true},
    {"move_tree", T::kUInt16List, true},
    {"starting_fen", T::kText, true},
    {"min_wp", T::kUInt8, false, ColumnRole::kDerived},
    {"min_wn", T::kUInt8, false, ColumnRole::kDerived},
    {"min_wb", T::kUInt8, false, ColumnRole::kDerived},
    {"min_wr", T::kUInt8, false, ColumnRole::kDerived},
    {"min_wq", T::kUInt8, false, ColumnRole::kDerived},
    {"min_bp", T::kUInt8, false, ColumnRole::kDerived},
    {"min_bn", T::kUInt8, false, ColumnRole::kDerived},
    {"min_bb", T::kUInt8, false, ColumnRole::kDerived},
    {"min_br", T::kUInt8, false, ColumnRole::kDerived},
    {"min_bq", T::kUInt8, false, ColumnRole::kDerived},
    {"has_promo_w", T::kBool, false, ColumnRole::kDerived},
    {"has_promo_b", T::kBool, false, ColumnRole::kDerived},
    {"created_at", T::kTimestampTz, true, ColumnRole::kDerived},
    {"updated_at", T::kTimestampTz, true, ColumnRole::kDerived},
    {"headers", T::kTextMap, true},
}};

constexpr std::array<ColumnDef, 5> kAnnotationsColumns{{
    {"game_id", T::kInt32, false},
    {"move_id", T::kInt32, false},
    {"comment", T::kText, true},
    {"starting_comment", T::kText, true},
    {"nags", T::kUInt8List, true},
}};

// Each schema holds a span over its array, not a copy. Both have static storage, so the references
// returned below stay valid for the whole run.
constexpr TableSchema kGames{"games", kGamesColumns};
constexpr TableSchema kAnnotations{"annotations", kAnnotationsColumns};

// Column lines are indented by 16 spaces, the closing parenthesis by 12.
constexpr std::string_view kColumnIndent = "                ";
constexpr std::string_view kCloseIndent = "            ";

}  // namespace

// The spelling can differ from the CREATE TABLE text for the same type: timestamps are declared
// there as TIMESTAMPTZ, a DuckDB alias of the long name returned here.
std::string_view column_type_name(ColumnType type) {
  switch (type) {
    case T::kInt32: return "INTEGER";
    case T::kInt16: return "SMALLINT";
    case T::kUInt32: return "UINTEGER";
    case T::kUInt16: return "USMALLINT";
    case T::kUInt8: return "UTINYINT";
    case T::kBool: return "BOOLEAN";
    case T::kText: return "VARCHAR";
    case T::kTimestampTz: return "TIMESTAMP WITH TIME ZONE";
    case T::kTextList: return "VARCHAR[]";
    case T::kUInt16List: return "USMALLINT[]";
    case T::kUInt8List: return "UTINYINT[]";
    case T::kTextMap: return "MAP(VARCHAR, VARCHAR)";
  }
  // Reached when the value is none of the enumerators, as after a cast from a stray number. Having
  // no default case lets the compiler warn when a new type is not handled.
  return "?";
}

const TableSchema& games_schema() { return kGames; }
const TableSchema& annotations_schema() { return kAnnotations; }

// The views point at the string literals in the column arrays, so they outlive the returned
// vector.
std::vector<std::string_view> game_columns(const TableSchema& schema) {
  std::vector<std::string_view> names;
  for (const ColumnDef& column : schema.columns) {
    if (column.role == ColumnRole::kGame) names.push_back(column.name);
  }
  return names;
}

// Positions in the result differ from those in the table, because derived columns are skipped. For
// `games` 17 of the 32 columns remain: tags moves from 14 to 13, and headers from 31 to 16. Code
// reading the result must not use table positions.
std::string select_game_columns(const TableSchema& schema) {
  std::string sql = "SELECT ";
  const char* separator = "";
  for (std::string_view name : game_columns(schema)) {
    sql += separator;
    sql += name;
    separator = ", ";
  }
  sql += " FROM ";
  sql += schema.table;
  return sql;
}

namespace {

// CREATE TABLE with one indented column definition per line and the closing parenthesis
// on a line of its own.
template <size_t N>
std::string create_statement(std::string_view table, const std::string_view (&lines)[N]) {
  std::string sql = "CREATE TABLE ";
  sql += table;
  sql += " (";
  // No commas are added here, so each line has to bring its own.
  for (std::string_view line : lines) {
    sql += '\n';
    sql += kColumnIndent;
    sql += line;
  }
  sql += '\n';
  sql += kCloseIndent;
  sql += ')';
  return sql;
}

}  // namespace

// The line before headers ends without a comma and the headers line starts with one; a column
// added after it must supply its own separator. The defaults matter to inserts that omit a column,
// not to the chunks of fill_games_chunk, which carry values for all 32.
std::string games_table_statement() {
  static constexpr std::string_view kLines[] = {
      "game_id INTEGER NOT NULL,",
      "event VARCHAR,",
      "site VARCHAR,",
      "date UINTEGER,",
      "round VARCHAR,",
      "white VARCHAR,",
      "black VARCHAR,",
      "result UTINYINT,",
      "white_elo USMALLINT,",
      "black_elo USMALLINT,",
      "eco VARCHAR,",
      "annotator VARCHAR,",
      "time_control VARCHAR,",
      "move_count SMALLINT,",
      "tags VARCHAR[],",
      "move_tree USMALLINT[],",
      "starting_fen VARCHAR,",
      "min_wp UTINYINT NOT NULL DEFAULT 0,",
      "min_wn UTINYINT NOT NULL DEFAULT 0,",
      "min_wb UTINYINT NOT NULL DEFAULT 0,",
      "min_wr UTINYINT NOT NULL DEFAULT 0,",
      "min_wq UTINYINT NOT NULL DEFAULT 0,",
      "min_bp UTINYINT NOT NULL DEFAULT 0,",
      "min_bn UTINYINT NOT NULL DEFAULT 0,",
      "min_bb UTINYINT NOT NULL DEFAULT 0,",
      "min_br UTINYINT NOT NULL DEFAULT 0,",
      "min_bq UTINYINT NOT NULL DEFAULT 0,",
      "has_promo_w BOOLEAN NOT NULL DEFAULT FALSE,",
      "has_promo_b BOOLEAN NOT NULL DEFAULT FALSE,",
      "created_at TIMESTAMPTZ,",
      "updated_at TIMESTAMPTZ",
      ",headers MAP(VARCHAR, VARCHAR)",
  };
  return create_statement("games", kLines);
}

std::string annotations_table_statement() {
  static constexpr std::string_view kLines[] = {
      "game_id INTEGER NOT NULL,",
      "move_id INTEGER NOT NULL,",
      "comment VARCHAR,",
      "starting_comment VARCHAR,",
      "nags UTINYINT[]",
  };
  // Gives the opening line, five lines indented by 16 spaces, and the parenthesis indented by 12.
  return create_statement("annotations", kLines);
}

}  // namespace tavrik
