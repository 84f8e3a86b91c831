// The classic header extension (.cbj): a 32-byte header whose little-endian word at 4 is the
// record size, then one big-endian record per game with its team numbers, its identifier
// (which is also its creation time) and its update time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tavrik::chessbase {

inline constexpr uint64_t kCbjHeaderSize = 32;
inline constexpr uint32_t kCbjMinRecordSize = 116;

// The extension's bytes and record size; record_size 0 when there is no usable extension.
struct CbjFile {
  std::span<const uint8_t> bytes;
  uint32_t record_size = 0;
};

// The file as the database uses it: without a 32-byte header or with records below 116
// bytes it is treated as absent.
CbjFile open_cbj(std::span<const uint8_t> bytes);

struct CbjRecord {
  std::optional<uint32_t> white_team;
  std::optional<uint32_t> black_team;
  std::optional<uint64_t> game_id;
  std::optional<int64_t> created_at;  // microseconds since 1970-01-01 UTC, whole seconds
  std::optional<int64_t> updated_at;
};

// Game i's record; every field absent when the file has none for it.
CbjRecord read_cbj_record(const CbjFile& cbj, uint64_t i);

// Creation time from the identifier (1/1024 s since 2008-11-30 23:00 UTC).
std::optional<int64_t> cbj_created_at(uint64_t id);
// Update time (100 ns since 1582-10-15 00:00 UTC); may lie before 1970.
std::optional<int64_t> cbj_updated_at(uint64_t stamp);

}  // namespace tavrik::chessbase
