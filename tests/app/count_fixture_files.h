// Small generated input files for the count tests, in a fresh temporary folder per test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/archive/zip_writer.h"
#include "support/temp_dir.h"

namespace tavrik::test {

using Bytes = std::vector<uint8_t>;

// A file of `size` zero bytes in `dir`.
inline std::string write_zeros(const TempDir& dir, const std::string& name, size_t size) {
  return dir.write(name, Bytes(size, 0));
}

// A ZIP archive in `dir` holding `members` in order.
inline std::string write_zip(const TempDir& dir, const std::string& name, const std::vector<ZipMemberFields>& members) {
  write_zip(dir.file(name), members);
  return dir.file(name);
}

inline void put_u16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_u64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 2CB index header (20 bytes, or `length`) whose record count at offset 16 is `records`.
inline Bytes twocb_header(uint32_t records, size_t length = 20) {
  Bytes b(std::max<size_t>(length, 20), 0xAA);
  put_u32(b, 16, records);
  b.resize(length);
  return b;
}

struct CbvMember {
  std::string name;       // raw name bytes
  int64_t unpacked_size;  // written as i32 (short records) or u64 (long records)
};

// The header and file table of a .cbv archive with records of `record_size` bytes; the
// member data after the table is left out (the quick count never reads it).
inline Bytes cbv_front(uint8_t record_size, const std::vector<CbvMember>& members) {
  Bytes b(8 + members.size() * record_size, 0);
  put_u16(b, 2, static_cast<uint16_t>(members.size()));
  b[4] = record_size;
  for (size_t i = 0; i < members.size(); ++i) {
    const size_t at = 8 + i * record_size;
    const auto& m = members[i];
    std::copy_n(m.name.begin(), std::min<size_t>(m.name.size(), std::min<size_t>(132, record_size)), b.begin() + at);
    if (record_size > 172) {
      put_u64(b, at + 157, 1234);
      put_u64(b, at + 165, static_cast<uint64_t>(m.unpacked_size));
    } else if (record_size >= 140) {
      put_u32(b, at + 132, 1234);
      put_u32(b, at + 136, static_cast<uint32_t>(static_cast<int32_t>(m.unpacked_size)));
    }
  }
  return b;
}

}  // namespace tavrik::test
