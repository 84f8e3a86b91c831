// Reading the cells of one column of a fetched DuckDB data chunk into the export's plain
// values, with the conversions the export applies to unexpected types.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "duckdb.h"

namespace tavrik {

class ChunkColumn {
 public:
  ChunkColumn(duckdb_data_chunk chunk, idx_t index, const char* name);

  bool is_null(idx_t row) const { return !valid(validity_, row); }

  // A text cell; the column must be VARCHAR (see check_text_type).
  std::optional<std::string> text(idx_t row) const;
  // Ok when the column can be read as text; else an input error saying why not.
  Status check_text_type() const;

  // An integer cell of any integer column type, checked against [lo, hi]. Nothing for
  // NULL; `error` is set (and nothing returned) for a value outside the range or a column
  // that holds no integers.
  std::optional<int64_t> integer(idx_t row, int64_t lo, int64_t hi, std::string& error) const {
    // The declared column types need no range check.
    if (kind_ == DUCKDB_TYPE_INTEGER && lo <= INT32_MIN && hi >= INT32_MAX) {
      if (is_null(row)) return std::nullopt;
      return static_cast<const int32_t*>(data_)[row];
    }
    return integer_checked(row, lo, hi, error);
  }

  // Lists: elements of another type than the expected one (NULL included) read as 0 or
  // "". A column that is not a list reads as NULL.
  bool list_is_null(idx_t row) const { return kind_ != DUCKDB_TYPE_LIST || is_null(row); }
  void u8_list(idx_t row, std::vector<uint8_t>& out) const;
  void u16_list(idx_t row, std::vector<uint16_t>& out) const;
  void text_list(idx_t row, std::vector<std::string>& out) const;

  // A MAP(VARCHAR, VARCHAR) cell as its entries in stored order; entries with a NULL key or
  // value are left out, and nothing comes back without entries or for another type.
  std::optional<std::vector<std::pair<std::string, std::string>>> text_map(idx_t row) const;

 private:
  std::optional<int64_t> integer_checked(idx_t row, int64_t lo, int64_t hi, std::string& error) const;
  static bool valid(const uint64_t* validity, idx_t row) {
    return !validity || (validity[row / 64] & (1ULL << (row % 64)));
  }
  const duckdb_list_entry& entry(idx_t row) const {
    return static_cast<const duckdb_list_entry*>(data_)[row];
  }

  const char* name_;
  duckdb_type kind_;
  void* data_;
  uint64_t* validity_;
  // For a LIST: the element vector; for a MAP: its key and value vectors.
  duckdb_type child_kind_ = DUCKDB_TYPE_INVALID;
  void* child_data_ = nullptr;
  uint64_t* child_validity_ = nullptr;
  duckdb_type value_kind_ = DUCKDB_TYPE_INVALID;
  void* value_data_ = nullptr;
  uint64_t* value_validity_ = nullptr;
};

}  // namespace tavrik
