/*
 * Reads the front of an archive in two steps: the fixed header gives the record count and record
 * size, and their product tells how many table bytes follow. The raw records stay in memory and
 * are decoded one at a time on request, the record size choosing between two field layouts.
 */
#include "archive/cbv_table.h"

#include <algorithm>
#include <cstring>

#include "archive/entry_name.h"
#include "base/byte_reader.h"
#include "io/file.h"

namespace tavrik::archive {

namespace {

uint32_t load_u32(const uint8_t* p) {
  return bytes::le32(p);
}

uint64_t load_u64(const uint8_t* p) {
  return uint64_t{load_u32(p)} | uint64_t{load_u32(p + 4)} << 32;
}

}  // namespace

CbvHeader parse_cbv_header(std::span<const uint8_t, kCbvHeaderSize> bytes) {
  CbvHeader h;
  h.entry_count = bytes::le16(bytes.data() + 2);
  h.record_size = bytes[4];
  return h;
}

CbvTable read_cbv_table(int fd) {
  CbvTable t;
  uint8_t head[kCbvHeaderSize];
  const io::SysResult<size_t> got = io::read_all(fd, head);
  if (!got.ok()) {
    t.status = CbvTableStatus::kReadError;
    t.error = got.error;
    return t;
  }
  if (got.value < sizeof head) {
    t.status = CbvTableStatus::kTooSmall;
    return t;
  }
  t.header = parse_cbv_header(std::span<const uint8_t, kCbvHeaderSize>(head));
  // Both factors come from small fields, so the buffer is at most 65535 * 255 bytes, just under 17
  // MB, whatever the header says.
  t.bytes.resize(t.header.table_size());
  const io::SysResult<size_t> table_got = io::read_all(fd, t.bytes);
  if (!table_got.ok()) {
    t.status = CbvTableStatus::kReadError;
    t.error = table_got.error;
    t.bytes.clear();
  } else if (table_got.value < t.bytes.size()) {
    t.status = CbvTableStatus::kTruncated;
    t.bytes.clear();
  }
  return t;
}

CbvTableRecord cbv_table_record(const CbvTable& table, size_t index) {
  const size_t size = table.header.record_size;
  const uint8_t* rec = table.bytes.data() + index * size;
  CbvTableRecord r;
  const size_t field = std::min(size, kCbvNameFieldSize);
  // A record size of 0 leaves no name field to search, and the name is then empty.
  const auto* name_end = field ? static_cast<const uint8_t*>(std::memchr(rec, 0, field)) : nullptr;
  const size_t name_len = name_end ? static_cast<size_t>(name_end - rec) : field;
  r.name = decode_entry_name(std::string_view(reinterpret_cast<const char*>(rec), name_len));
  if (size <= kCbvShortRecordMax) {
    if (size >= 136) {
      // The sign is kept so that a caller can still recognise a negative size by casting back to
      // int64_t.
      r.stored_size = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(load_u32(rec + 132))));
    }
    if (size >= 140) {
      const auto unpacked = static_cast<int32_t>(load_u32(rec + 136));
      r.unpacked_size = unpacked < 0 ? 0 : static_cast<uint64_t>(unpacked);
    }
  } else {
    // This layout starts at 173 bytes, exactly the end of the second field (165 + 8), so both
    // loads stay inside the record.
    r.stored_size = load_u64(rec + 157);
    r.unpacked_size = load_u64(rec + 165);
  }
  return r;
}

}  // namespace tavrik::archive
