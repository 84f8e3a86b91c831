/*
 * Reads the optional header extension. open_cbj takes the record size from the file's header, and
 * read_cbj_record uses it to find a game's record and converts its two time stamps to Unix
 * microseconds.
 */
#include "chessbase/classic/cbj_record.h"

#include "base/byte_reader.h"

namespace tavrik::chessbase {

namespace {

uint64_t be64(const uint8_t* p) {
  return uint64_t{bytes::be32(p)} << 32 | bytes::be32(p + 4);
}

// A negative number means no team; 0 is kept as a number.
std::optional<uint32_t> team(const uint8_t* p) {
  const auto v = static_cast<int32_t>(bytes::be32(p));
  if (v < 0) return std::nullopt;
  return static_cast<uint32_t>(v);
}

constexpr uint64_t kLatestCreation = 2'970'943'488'000;
constexpr int64_t kCreationEpochMicros = 1'228'086'000'000'000;  // 2008-11-30 23:00:00 UTC
constexpr int64_t kGregorianToUnixMicros = 12'219'292'800'000'000;

}  // namespace

CbjFile open_cbj(std::span<const uint8_t> bytes) {
  if (bytes.size() < kCbjHeaderSize) return {};
  const uint32_t size = bytes::le32(bytes.data() + 4);
  if (size < kCbjMinRecordSize) return {};
  return CbjFile{bytes, size};
}

std::optional<int64_t> cbj_created_at(uint64_t id) {
  if (id < 1 || id > kLatestCreation) return std::nullopt;
  // Dividing first drops the fraction of a second: 2048 is 2 seconds after the epoch, and 1 to
  // 1023 give the epoch itself.
  return static_cast<int64_t>(id / 1024) * 1'000'000 + kCreationEpochMicros;
}

std::optional<int64_t> cbj_updated_at(uint64_t stamp) {
  if (stamp == 0) return std::nullopt;
  return static_cast<int64_t>(stamp / 10'000'000) * 1'000'000 - kGregorianToUnixMicros;
}

CbjRecord read_cbj_record(const CbjFile& cbj, uint64_t i) {
  CbjRecord r;
  if (cbj.record_size == 0) return r;
  // 64-bit arithmetic: i and the record size both come from outside.
  const unsigned __int128 end =
      kCbjHeaderSize + (static_cast<unsigned __int128>(i) + 1) * cbj.record_size;
  // Past this test the 64-bit pointer sum below cannot wrap. With 120-byte records, game 1 spans
  // bytes 152 to 271.
  if (end > cbj.bytes.size()) return r;
  const uint8_t* p = cbj.bytes.data() + kCbjHeaderSize + i * cbj.record_size;
  r.white_team = team(p);
  r.black_team = team(p + 4);
  const uint64_t id = be64(p + 80);
  // The identifier is kept even when it is too large for cbj_created_at to give a time.
  if (id != 0) r.game_id = id;
  r.created_at = cbj_created_at(id);
  r.updated_at = cbj_updated_at(be64(p + 108));
  return r;
}

}  // namespace tavrik::chessbase
