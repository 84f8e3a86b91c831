/*
 * Interprets the index head and converts the numeric fields of its records. The functions share no
 * state; the record size from twocb_record_size is what twocb_game_count divides by, and its
 * minimum of 192 keeps that divisor from being zero.
 */
#include "chessbase/twocb/index_file.h"

#include <string>

#include "base/byte_reader.h"

namespace tavrik::chessbase {

using namespace bytes;

namespace {

struct Revision {
  uint32_t revision;
  uint32_t record_size;
};
constexpr Revision kSupported[] = {{0, 192}, {1, 208}};

}  // namespace

std::optional<UnsupportedRevision> judge_2cbh_revision(std::span<const uint8_t> head) {
  if (head.size() < kIndexHeadSize) return std::nullopt;
  const uint32_t revision = head[4];
  const uint32_t record_size = le16(head.data() + 10);
  for (const Revision& r : kSupported) {
    // Both values must match the same row: revision 0 with 208-byte records is refused.
    if (r.revision == revision && r.record_size == record_size) return std::nullopt;
  }
  return UnsupportedRevision{revision, record_size};
}

std::string supported_2cbh_revisions() {
  std::string supported;
  for (const Revision& r : kSupported) {
    if (!supported.empty()) supported += " and ";
    supported += std::to_string(r.revision) + " (" + std::to_string(r.record_size) + "-byte records)";
  }
  return supported;
}

uint32_t twocb_record_size(std::span<const uint8_t> index) {
  if (index.size() < 12) return 192;
  const uint32_t size = le16(index.data() + 10);
  return size > 192 ? size : 192;
}

uint64_t twocb_game_count(uint64_t index_length, uint32_t record_size) {
  // A partial last record is not counted: 600 bytes at 192 make 3 records, hence 2 games.
  const uint64_t records = index_length / record_size;
  return records == 0 ? 0 : records - 1;
}

uint64_t twocb_stated_game_count(const IndexHead& head) {
  const uint32_t records = le32(head.data() + 16);
  return records == 0 ? 0 : records - 1;
}

std::optional<int64_t> twocb_created_at(uint64_t v) {
  if (v < 1 || v > 2'970'943'488'000ULL) return std::nullopt;
  // The division drops the fraction before scaling: v = 2048 is 2 seconds after the epoch offset.
  return static_cast<int64_t>(v / 1024) * 1'000'000 + 1'228'086'000'000'000LL;
}

std::optional<int64_t> twocb_updated_at(uint64_t w) {
  if (w == 0) return std::nullopt;
  // Two's-complement arithmetic: the quotient fits (w / 1e7 < 2^41), the product too.
  const uint64_t micros = (w / 10'000'000ULL) * 1'000'000ULL - 12'219'292'800'000'000ULL;
  return static_cast<int64_t>(micros);
}

std::optional<uint32_t> twocb_packed_date(uint64_t v) {
  // The bounds are the years 1 to 9999 shifted by 9; month and day are not checked. 1,036,465
  // unpacks to 2024, 5 and 17, giving 20240517.
  if (v < 512 || v >= 5'120'000) return std::nullopt;
  const uint32_t year = static_cast<uint32_t>(v >> 9), month = (v >> 5) & 15, day = v & 31;
  return year * 10000 + month * 100 + day;
}

}  // namespace tavrik::chessbase
