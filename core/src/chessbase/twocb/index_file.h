// The 2CB index file (.2cbh): its revision judgement, record size and record count, and
// the conversions of the dates and times its records hold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavrik::chessbase {

// Bytes of the index start the revision judgement and the stated count read.
inline constexpr size_t kIndexHeadSize = 20;
using IndexHead = std::array<uint8_t, kIndexHeadSize>;

// An index revision this reader does not read, as its head gives it.
struct UnsupportedRevision {
  uint32_t revision = 0;
  uint32_t record_size = 0;
};

// Judges the revision (byte 4) and record size (u16 at 10) of an index's first 20 bytes:
// nothing for (0, 192) and (1, 208), else what the head holds (the program refuses the
// input with it). Nothing is judged when fewer than 20 bytes are given: later steps report
// what is missing.
std::optional<UnsupportedRevision> judge_2cbh_revision(std::span<const uint8_t> head);

// The revisions read: "0 (192-byte records) and 1 (208-byte records)".
std::string supported_2cbh_revisions();

// Record size used for reading: the larger of the header's record size and 192; 192 for
// an index shorter than 12 bytes.
uint32_t twocb_record_size(std::span<const uint8_t> index);

// The games an index holds, as the import reads them: the records after the header record,
// floor(length / R) - 1, 0 below one whole record.
uint64_t twocb_game_count(uint64_t index_length, uint32_t record_size);

// The games the head states, as the quick count takes them: its record count (u32 at 16,
// which counts the header record too) less one, 0 for 0. On a damaged index it may differ
// from twocb_game_count.
uint64_t twocb_stated_game_count(const IndexHead& head);

// Creation time from the game identifier (1/1024 s since 2008-11-30 23:00 UTC) in whole
// seconds, as microseconds since 1970; present for 1 <= v <= 2,970,943,488,000.
std::optional<int64_t> twocb_created_at(uint64_t v);
// Modification time (100 ns units since 1582-10-15 UTC) in whole seconds, as microseconds
// since 1970 (negative before it); absent for 0.
std::optional<int64_t> twocb_updated_at(uint64_t w);
// Packed date (year << 9 | month << 5 | day) as year * 10000 + month * 100 + day; present
// for 512 <= v < 5,120,000.
std::optional<uint32_t> twocb_packed_date(uint64_t v);

}  // namespace tavrik::chessbase
