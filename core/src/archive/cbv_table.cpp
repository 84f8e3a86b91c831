#include "archive/cbv_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/entry_name.h"

namespace tavrik::archive {

namespace {

uint32_t load_u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t load_u64(const uint8_t* p) {
  return uint64_t{load_u32(p)} | uint64_t{load_u32(p + 4)} << 32;
}

// Reads until `len` bytes are in or the file ends; returns the count, or -1 with errno set.
ssize_t read_full(int fd, uint8_t* out, size_t len) {
  size_t got = 0;
  while (got < len) {
    const ssize_t n = ::read(fd, out + got, len - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

CbvHeader parse_cbv_header(std::span<const uint8_t, kCbvHeaderSize> bytes) {
  CbvHeader h;
  h.entry_count = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  h.record_size = bytes[4];
  return h;
}

CbvTable read_cbv_table(int fd) {
  CbvTable t;
  uint8_t head[kCbvHeaderSize];
  const ssize_t got = read_full(fd, head, sizeof head);
  if (got < 0) {
    t.status = CbvTableStatus::kReadError;
    t.error = errno;
    return t;
  }
  if (static_cast<size_t>(got) < sizeof head) {
    t.status = CbvTableStatus::kTooSmall;
    return t;
  }
  t.header = parse_cbv_header(std::span<const uint8_t, kCbvHeaderSize>(head));
  t.bytes.resize(t.header.table_size());
  const ssize_t table_got = read_full(fd, t.bytes.data(), t.bytes.size());
  if (table_got < 0) {
    t.status = CbvTableStatus::kReadError;
    t.error = errno;
    t.bytes.clear();
  } else if (static_cast<size_t>(table_got) < t.bytes.size()) {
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
  const auto* name_end = field ? static_cast<const uint8_t*>(std::memchr(rec, 0, field)) : nullptr;
  const size_t name_len = name_end ? static_cast<size_t>(name_end - rec) : field;
  r.name = decode_entry_name(std::string_view(reinterpret_cast<const char*>(rec), name_len));
  if (size <= kCbvShortRecordMax) {
    if (size >= 136) {
      r.stored_size = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(load_u32(rec + 132))));
    }
    if (size >= 140) {
      const auto unpacked = static_cast<int32_t>(load_u32(rec + 136));
      r.unpacked_size = unpacked < 0 ? 0 : static_cast<uint64_t>(unpacked);
    }
  } else {
    r.stored_size = load_u64(rec + 157);
    r.unpacked_size = load_u64(rec + 165);
  }
  return r;
}

}  // namespace tavrik::archive
