/*
 * Turns one column of a DuckDB chunk into plain C++ values, one cell at a time. The constructor
 * looks up the column's type, data and validity mask once, and for a LIST or MAP those of its
 * child vectors, so the readers then only index into raw arrays. Those arrays belong to the chunk,
 * which must outlive this object. The readers meet an unexpected type in different ways: text()
 * relies on an earlier check_text_type(), integers report an error, and lists and maps fall back
 * to zeros, empty strings or nothing.
 */
#include "columnar/chunk_column.h"

#include <cstdio>

namespace tavrik {
namespace {

// The logical type is a handle the caller owns, so it is destroyed once its id is read; the id is
// a plain value.
duckdb_type type_of(duckdb_vector vector) {
  duckdb_logical_type type = duckdb_vector_get_column_type(vector);
  const duckdb_type id = duckdb_get_type_id(type);
  duckdb_destroy_logical_type(&type);
  return id;
}

// A short string lies inside its duckdb_string_t, so the pointer must go to the element in the
// vector: one into a local copy would dangle. The length is passed on because the bytes need not
// end in a zero. The cell must not be NULL.
std::string string_at(void* data, idx_t row) {
  auto* s = static_cast<duckdb_string_t*>(data) + row;
  return std::string(duckdb_string_t_data(s), duckdb_string_t_length(*s));
}

const char* type_name(duckdb_type t) {
  switch (t) {
    case DUCKDB_TYPE_BOOLEAN: return "BOOLEAN";
    case DUCKDB_TYPE_TINYINT: return "TINYINT";
    case DUCKDB_TYPE_SMALLINT: return "SMALLINT";
    case DUCKDB_TYPE_INTEGER: return "INTEGER";
    case DUCKDB_TYPE_BIGINT: return "BIGINT";
    case DUCKDB_TYPE_UTINYINT: return "UTINYINT";
    case DUCKDB_TYPE_USMALLINT: return "USMALLINT";
    case DUCKDB_TYPE_UINTEGER: return "UINTEGER";
    case DUCKDB_TYPE_UBIGINT: return "UBIGINT";
    case DUCKDB_TYPE_VARCHAR: return "VARCHAR";
    case DUCKDB_TYPE_LIST: return "LIST";
    case DUCKDB_TYPE_MAP: return "MAP";
    default: return "another type";
  }
}

}  // namespace

// `name` is kept as a pointer for the error messages, so its text must live as long as the column.
ChunkColumn::ChunkColumn(duckdb_data_chunk chunk, idx_t index, const char* name) : name_(name) {
  duckdb_vector vector = duckdb_data_chunk_get_vector(chunk, index);
  kind_ = type_of(vector);
  data_ = duckdb_vector_get_data(vector);
  // DuckDB gives a null mask when it has recorded no NULLs, which valid() reads as every row being
  // valid.
  validity_ = duckdb_vector_get_validity(vector);
  if (kind_ == DUCKDB_TYPE_LIST) {
    duckdb_vector child = duckdb_list_vector_get_child(vector);
    child_kind_ = type_of(child);
    child_data_ = duckdb_vector_get_data(child);
    child_validity_ = duckdb_vector_get_validity(child);
  } else if (kind_ == DUCKDB_TYPE_MAP) {
    // A MAP is stored as a list of key and value structs, so the row's list entry in data_ gives
    // the positions in both child vectors.
    duckdb_vector entries = duckdb_list_vector_get_child(vector);
    duckdb_vector keys = duckdb_struct_vector_get_child(entries, 0);
    duckdb_vector values = duckdb_struct_vector_get_child(entries, 1);
    child_kind_ = type_of(keys);
    child_data_ = duckdb_vector_get_data(keys);
    child_validity_ = duckdb_vector_get_validity(keys);
    value_kind_ = type_of(values);
    value_data_ = duckdb_vector_get_data(values);
    value_validity_ = duckdb_vector_get_validity(values);
  }
}

// The type is the column's, so one call per chunk covers all its rows.
Status ChunkColumn::check_text_type() const {
  if (kind_ == DUCKDB_TYPE_VARCHAR) return Status::ok();
  return Status::input_error(std::string("Conversion Error: column ") + name_ + " has type " + type_name(kind_) +
                             ", expected VARCHAR");
}

std::optional<std::string> ChunkColumn::text(idx_t row) const {
  if (is_null(row)) return std::nullopt;
  return string_at(data_, row);
}

std::optional<int64_t> ChunkColumn::integer_checked(idx_t row, int64_t lo, int64_t hi, std::string& error) const {
  if (is_null(row)) return std::nullopt;
  // 128 bits hold every signed and unsigned 64-bit value. A UBIGINT cell of 18446744073709551615
  // thus compares as above any `hi`, where an int64_t would have turned it into -1.
  __int128 v;
  switch (kind_) {
    case DUCKDB_TYPE_TINYINT: v = static_cast<int8_t*>(data_)[row]; break;
    case DUCKDB_TYPE_SMALLINT: v = static_cast<int16_t*>(data_)[row]; break;
    case DUCKDB_TYPE_INTEGER: v = static_cast<int32_t*>(data_)[row]; break;
    case DUCKDB_TYPE_BIGINT: v = static_cast<int64_t*>(data_)[row]; break;
    case DUCKDB_TYPE_UTINYINT: v = static_cast<uint8_t*>(data_)[row]; break;
    case DUCKDB_TYPE_USMALLINT: v = static_cast<uint16_t*>(data_)[row]; break;
    case DUCKDB_TYPE_UINTEGER: v = static_cast<uint32_t*>(data_)[row]; break;
    case DUCKDB_TYPE_UBIGINT: v = static_cast<uint64_t*>(data_)[row]; break;
    default:
      // `error` is written only on failure and not cleared on success, so callers start with an
      // empty string and can test it after several reads.
      error = std::string("Conversion Error: column ") + name_ + " has type " + type_name(kind_) +
              ", expected an integer";
      return std::nullopt;
  }
  if (v < lo || v > hi) {
    char text[160];
    // printf has no format for 128 bits. A negative value came from a signed column and fits long
    // long; any other fits unsigned long long.
    if (v < 0) {
      std::snprintf(text, sizeof text, "Conversion Error: value %lld of column %s is out of range",
                    static_cast<long long>(v), name_);
    } else {
      std::snprintf(text, sizeof text, "Conversion Error: value %llu of column %s is out of range",
                    static_cast<unsigned long long>(v), name_);
    }
    error = text;
    return std::nullopt;
  }
  return static_cast<int64_t>(v);
}

void ChunkColumn::u8_list(idx_t row, std::vector<uint8_t>& out) const {
  out.clear();
  if (list_is_null(row)) return;
  const duckdb_list_entry& e = entry(row);
  // Zeros are filled in first, so a NULL element or a wrong element type keeps the list's length:
  // [3, NULL, 7] gives 3, 0, 7.
  out.resize(e.length, 0);
  if (child_kind_ != DUCKDB_TYPE_UTINYINT) return;
  const auto* values = static_cast<const uint8_t*>(child_data_);
  for (idx_t i = 0; i < e.length; ++i) {
    // The rows share one child vector: an entry with offset 5 and length 2 means its elements 5
    // and 6.
    if (valid(child_validity_, e.offset + i)) out[i] = values[e.offset + i];
  }
}

void ChunkColumn::u16_list(idx_t row, std::vector<uint16_t>& out) const {
  out.clear();
  if (list_is_null(row)) return;
  const duckdb_list_entry& e = entry(row);
  const auto* values = static_cast<const uint16_t*>(child_data_);
  // Without a mask no element can be NULL, so the whole run is copied at once instead of testing
  // each element.
  if (child_kind_ == DUCKDB_TYPE_USMALLINT && !child_validity_) {
    out.assign(values + e.offset, values + e.offset + e.length);
    return;
  }
  out.resize(e.length, 0);
  if (child_kind_ != DUCKDB_TYPE_USMALLINT) return;
  for (idx_t i = 0; i < e.length; ++i) {
    if (valid(child_validity_, e.offset + i)) out[i] = values[e.offset + i];
  }
}

void ChunkColumn::text_list(idx_t row, std::vector<std::string>& out) const {
  out.clear();
  if (list_is_null(row)) return;
  const duckdb_list_entry& e = entry(row);
  out.resize(e.length);
  if (child_kind_ != DUCKDB_TYPE_VARCHAR) return;
  for (idx_t i = 0; i < e.length; ++i) {
    if (valid(child_validity_, e.offset + i)) out[i] = string_at(child_data_, e.offset + i);
  }
}

std::optional<std::vector<std::pair<std::string, std::string>>> ChunkColumn::text_map(idx_t row) const {
  if (kind_ != DUCKDB_TYPE_MAP || is_null(row)) return std::nullopt;
  if (child_kind_ != DUCKDB_TYPE_VARCHAR || value_kind_ != DUCKDB_TYPE_VARCHAR) return std::nullopt;
  const duckdb_list_entry& e = entry(row);
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(e.length);
  // Here `i` is the position in the child vectors itself, since skipped entries leave no gap in
  // `pairs`.
  for (idx_t i = e.offset; i < e.offset + e.length; ++i) {
    if (!valid(child_validity_, i) || !valid(value_validity_, i)) continue;
    pairs.emplace_back(string_at(child_data_, i), string_at(value_data_, i));
  }
  if (pairs.empty()) return std::nullopt;
  return pairs;
}

}  // namespace tavrik
