/*
 * Turns the bytes of a name into UTF-8: input that already is valid UTF-8 is returned as it is,
 * anything else is read byte by byte as Windows-1252.
 */
#include "chessbase/entry_name.h"

#include "text/utf8_check.h"

#include <array>
#include <cstdint>

namespace tavrik {

namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; undefined bytes keep their own number.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are the longest form needed: the largest value passed in is 0x2122. For example
// 0x20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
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

}  // namespace

std::string decode_entry_name(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    char32_t cp = b;
    // Only 0x80..0x9F need the table; ASCII and 0xA0..0xFF have the same number in Unicode as in
    // Windows-1252.
    if (b >= 0x80 && b <= 0x9F) cp = kCp1252High[b - 0x80];
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace tavrik
