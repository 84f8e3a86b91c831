// The front of a .cbv archive: an 8-byte header and a file table naming each member.
// Shared by the quick game count and the archive unpacker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrik::archive {

inline constexpr size_t kCbvHeaderSize = 8;
inline constexpr size_t kCbvNameFieldSize = 132;
// Records longer than this carry 64-bit sizes at offsets 157/165, shorter ones 32-bit sizes at 132/136.
inline constexpr size_t kCbvShortRecordMax = 172;

struct CbvHeader {
  uint16_t entry_count = 0;  // u16 at offset 2
  uint8_t record_size = 0;   // u8 at offset 4
  size_t table_size() const { return size_t{entry_count} * record_size; }
};

CbvHeader parse_cbv_header(std::span<const uint8_t, kCbvHeaderSize> bytes);

enum class CbvTableStatus {
  kOk,
  kTooSmall,   // fewer than 8 bytes
  kTruncated,  // the file ends inside the file table
  kReadError,  // the system refused a read; `error` holds errno
};

struct CbvTable {
  CbvTableStatus status = CbvTableStatus::kOk;
  int error = 0;
  CbvHeader header;
  std::vector<uint8_t> bytes;  // entry_count * record_size bytes when kOk
};

// Reads header and file table from the current position of `fd` (the file start), leaving
// the descriptor just after the table, where the first member's data begins.
CbvTable read_cbv_table(int fd);

// One file-table record. Fields that do not fit inside the record are absent.
struct CbvTableRecord {
  std::string name;  // by decode_entry_name, up to the first zero byte of the name field
  // Stored size: i32 at 132 widened with its sign (short layout) or u64 at 157 (long layout).
  std::optional<uint64_t> stored_size;
  // Unpacked size: i32 at 136 (short layout; a negative value reads as 0) or u64 at 165.
  std::optional<uint64_t> unpacked_size;
};

// Record `index` (< entry_count) of a table read with read_cbv_table.
CbvTableRecord cbv_table_record(const CbvTable& table, size_t index);

}  // namespace tavrik::archive
