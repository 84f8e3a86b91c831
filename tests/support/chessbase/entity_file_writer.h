// Writes the classic ChessBase name files (.cbp, .cbt, .cbc, .cbs, .cbe) for tests: a
// 32-byte header and fixed-size records of a 9-byte lead and a payload.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavrik::test {

class EntityFileWriter {
 public:
  explicit EntityFileWriter(uint32_t payload_size, uint32_t magic = 1234567890);

  // A new zero-filled record; returns its number.
  uint32_t add();
  // Writes into the payload of record n at `at`; bytes beyond the payload are cut.
  void put_text(uint32_t n, size_t at, std::string_view text);
  void put_bytes(uint32_t n, size_t at, std::span<const uint8_t> bytes);
  void put_u8(uint32_t n, size_t at, uint8_t v);
  void put_le_u32(uint32_t n, size_t at, uint32_t v);

  // The file; `count` overrides the record count of the header.
  std::vector<uint8_t> bytes() const;
  std::vector<uint8_t> bytes(uint32_t count) const;

 private:
  uint32_t payload_size_;
  uint32_t magic_;
  std::vector<std::vector<uint8_t>> payloads_;
};

}  // namespace tavrik::test
