// Small helpers for filling DuckDB vectors of one data chunk. Every pointer is fetched
// after the chunk's reset: a reset invalidates data and validity pointers.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "duckdb.h"

namespace tavrik::columnar_detail {

// Marks rows [0, n) valid and returns the writable validity mask, for columns that may
// hold NULLs. Every bit is written, so nothing of an earlier chunk survives.
inline uint64_t* all_valid(duckdb_vector vector, idx_t n) {
  duckdb_vector_ensure_validity_writable(vector);
  uint64_t* validity = duckdb_vector_get_validity(vector);
  std::memset(validity, 0xFF, ((n + 63) / 64) * sizeof(uint64_t));
  return validity;
}

inline void set_null(uint64_t* validity, idx_t row) {
  validity[row >> 6] &= ~(1ULL << (row & 63));
}

template <typename T>
T* data_of(duckdb_vector vector) {
  return static_cast<T*>(duckdb_vector_get_data(vector));
}

// Largest text a DuckDB string can hold.
inline constexpr size_t kMaxTextBytes = UINT32_MAX;

// Stores one text in the string array of a VARCHAR vector; false (nothing stored) when it
// is too long for DuckDB. Texts of up to 12 bytes are copied in; longer ones are referenced,
// not copied: the appender copies them when the chunk is appended, and the rows outlive the
// appender anyway.
inline bool put_text(duckdb_string_t* strings, idx_t row, std::string_view text) {
  assert(is_valid_utf8(text) && "text bound for DuckDB must be valid UTF-8");
  if (text.size() > kMaxTextBytes) return false;
  duckdb_string_t& s = strings[row];
  const auto length = static_cast<uint32_t>(text.size());
  if (length <= sizeof s.value.inlined.inlined) {
    s.value.inlined.length = length;
    std::memset(s.value.inlined.inlined, 0, sizeof s.value.inlined.inlined);
    if (length > 0) std::memcpy(s.value.inlined.inlined, text.data(), length);
  } else {
    s.value.pointer.length = length;
    std::memcpy(s.value.pointer.prefix, text.data(), sizeof s.value.pointer.prefix);
    s.value.pointer.ptr = const_cast<char*>(text.data());
  }
  return true;
}

// An optional text column: NULL for an absent text, its bytes (also none) otherwise.
inline bool put_optional_text(duckdb_string_t* strings, uint64_t* validity, idx_t row,
                              const std::optional<std::string>& text) {
  if (text) return put_text(strings, row, *text);
  set_null(validity, row);
  return true;
}

inline bool put_optional_text(duckdb_string_t* strings, uint64_t* validity, idx_t row,
                              std::optional<std::string_view> text) {
  if (text) return put_text(strings, row, *text);
  set_null(validity, row);
  return true;
}

}  // namespace tavrik::columnar_detail
