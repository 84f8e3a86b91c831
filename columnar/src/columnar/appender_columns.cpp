/*
 * Checks that the columns of a DuckDB appender match a table schema in number and type, and builds
 * a data chunk from an appender's column types. Type handles obtained from DuckDB must be
 * destroyed by the caller: the checks wrap each one in an owner, while the ChunkBuffer constructor
 * releases its handles in a loop. The two parts share no state, and ChunkBuffer does not itself
 * compare the types with a schema.
 */
#include "columnar/appender_columns.h"

#include <vector>

namespace tavrik {

namespace {

// Owns one logical type handle.
struct TypeHandle {
  duckdb_logical_type type;
  explicit TypeHandle(duckdb_logical_type t) : type(t) {}
  // A copy would destroy the same handle twice.
  TypeHandle(const TypeHandle&) = delete;
  TypeHandle& operator=(const TypeHandle&) = delete;
  ~TypeHandle() {
    if (type != nullptr) duckdb_destroy_logical_type(&type);
  }
  duckdb_type id() const { return duckdb_get_type_id(type); }
};

// The child type is asked for only once t is known to be a list; its handle is a new one, which c
// releases.
bool list_of(const TypeHandle& t, duckdb_type child) {
  if (t.id() != DUCKDB_TYPE_LIST) return false;
  TypeHandle c(duckdb_list_type_child_type(t.type));
  return c.id() == child;
}

bool matches(const TypeHandle& t, ColumnType expected) {
  switch (expected) {
    case ColumnType::kInt32: return t.id() == DUCKDB_TYPE_INTEGER;
    case ColumnType::kInt16: return t.id() == DUCKDB_TYPE_SMALLINT;
    case ColumnType::kUInt32: return t.id() == DUCKDB_TYPE_UINTEGER;
    case ColumnType::kUInt16: return t.id() == DUCKDB_TYPE_USMALLINT;
    case ColumnType::kUInt8: return t.id() == DUCKDB_TYPE_UTINYINT;
    case ColumnType::kBool: return t.id() == DUCKDB_TYPE_BOOLEAN;
    case ColumnType::kText: return t.id() == DUCKDB_TYPE_VARCHAR;
    case ColumnType::kTimestampTz: return t.id() == DUCKDB_TYPE_TIMESTAMP_TZ;
    case ColumnType::kTextList: return list_of(t, DUCKDB_TYPE_VARCHAR);
    case ColumnType::kUInt16List: return list_of(t, DUCKDB_TYPE_USMALLINT);
    case ColumnType::kUInt8List: return list_of(t, DUCKDB_TYPE_UTINYINT);
    case ColumnType::kTextMap: {
      if (t.id() != DUCKDB_TYPE_MAP) return false;
      TypeHandle key(duckdb_map_type_key_type(t.type));
      TypeHandle value(duckdb_map_type_value_type(t.type));
      return key.id() == DUCKDB_TYPE_VARCHAR && value.id() == DUCKDB_TYPE_VARCHAR;
    }
  }
  return false;
}

}  // namespace

// The count is compared first, which keeps schema.columns[i] in range. Columns are matched by
// position and type; the wanted name appears only in the message, where numbering starts at 1.
Status check_appender_columns(duckdb_appender appender, const TableSchema& schema) {
  const idx_t count = duckdb_appender_column_count(appender);
  if (count != schema.columns.size()) {
    return Status::internal_error("table " + std::string(schema.table) + " has " + std::to_string(count) +
                                  " columns, expected " + std::to_string(schema.columns.size()));
  }
  for (idx_t i = 0; i < count; ++i) {
    const ColumnDef& wanted = schema.columns[i];
    TypeHandle type(duckdb_appender_column_type(appender, i));
    if (type.type == nullptr || !matches(type, wanted.type)) {
        return Status::internal_error("column " + std::to_string(i + 1) + " of table " +
                                    std::string(schema.table) + " does not have the type " +
                                    std::string(column_type_name(wanted.type)) + " of " +
                                    std::string(wanted.name));
    }
  }
  return Status::ok();
}

ChunkBuffer::ChunkBuffer(duckdb_appender appender) {
  const idx_t count = duckdb_appender_column_count(appender);
  std::vector<duckdb_logical_type> types(count);
  bool typed = true;
  for (idx_t i = 0; i < count; ++i) {
    types[i] = duckdb_appender_column_type(appender, i);
    // There is no early exit: every handle fetched stays in types for the last loop to destroy,
    // and a single null type means no chunk is created.
    typed &= types[i] != nullptr;
  }
  if (typed) chunk_ = duckdb_create_data_chunk(types.data(), count);
  // The chunk does not need these handles once it exists, so they are released whether or not it
  // was created.
  for (auto& t : types) {
    if (t != nullptr) duckdb_destroy_logical_type(&t);
  }
}

ChunkBuffer::~ChunkBuffer() {
  if (chunk_ != nullptr) duckdb_destroy_data_chunk(&chunk_);
}

}  // namespace tavrik
