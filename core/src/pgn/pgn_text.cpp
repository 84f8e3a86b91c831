#include "pgn/pgn_text.h"

#include <array>
#include <cstdint>

#include "pgn/utf8.h"

namespace tavrik {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the five bytes the code page leaves
// undefined keep their own number, as in Latin-1.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

void append_code_point(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_decoded(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    const size_t ok = valid_utf8_prefix(bytes);
    out.append(bytes.data(), ok);
    if (ok == bytes.size()) return;
    // One byte per failure, so a broken multi-byte sequence becomes several characters.
    const auto b = static_cast<unsigned char>(bytes[ok]);
    append_code_point(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b, out);
    bytes.remove_prefix(ok + 1);
  }
}

}  // namespace

std::string_view decode_pgn_text(std::string_view bytes, std::string& scratch) {
  const size_t ok = valid_utf8_prefix(bytes);
  if (ok == bytes.size()) return bytes;
  scratch.clear();
  scratch.reserve(bytes.size() + 8);
  scratch.append(bytes.data(), ok);
  append_decoded(bytes.substr(ok), scratch);
  return scratch;
}

void append_pgn_text(std::string_view bytes, std::string& out) {
  const size_t ok = valid_utf8_prefix(bytes);
  if (ok == bytes.size()) {
    out.append(bytes);
    return;
  }
  out.reserve(out.size() + bytes.size() + 8);
  out.append(bytes.data(), ok);
  append_decoded(bytes.substr(ok), out);
}

}  // namespace tavrik
