#include "scid/scid5_name_base.h"

#include <string_view>

#include "scid/scid_text.h"

namespace tavrik {

namespace {

// A 64-bit number takes at most 10 base-128 groups; longer ones, an overflowing tenth
// group or a number cut by the end of the file give nothing.
bool read_varint(std::span<const uint8_t> file, uint64_t& pos, uint64_t& value) {
  value = 0;
  for (unsigned i = 0; i < 10; ++i) {
    if (pos >= file.size()) return false;
    const uint8_t b = file[pos++];
    if (i == 9 && b > 1) return false;
    value |= uint64_t{b & 0x7Fu} << (7 * i);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

ScidNameBase read_sn5(std::span<const uint8_t> file) {
  ScidNameBase names;
  uint64_t pos = 0;
  while (pos < file.size()) {
    uint64_t v = 0;
    if (!read_varint(file, pos, v)) break;
    const uint64_t length = v >> 3;
    if (length > file.size() - pos) break;
    const unsigned kind = static_cast<unsigned>(v & 7);
    if (kind < 4) {
      std::string& name = names.list(kind).emplace_back();
      append_pgn_text(std::string_view(reinterpret_cast<const char*>(file.data() + pos), length), name);
    }
    pos += length;
  }
  return names;
}

}  // namespace tavrik
