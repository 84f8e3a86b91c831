/*
 * Recognizes and trims white space in UTF-8 text without copying: the trims return views into the
 * caller's text. The Unicode functions decode one character at a time, forward from the start or
 * backward from the end, and stop at the first one that is not white space.
 */
#include "pgn_writer/unicode_space.h"

#include <cstdint>

namespace tavrik {
namespace {

// Decodes the code point starting at text[i]; `len` gets its byte length. Bytes that do not
// form valid UTF-8 decode as themselves (never white space above 0x7F).
char32_t decode_at(std::string_view text, size_t i, size_t& len) {
  const auto b0 = static_cast<uint8_t>(text[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  size_t need = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  // A stray, cut-off or malformed sequence gives U+FFFD with `len` still 1. That is not white
  // space, so a scan stops there and the bytes are kept.
  if (need == 0 || i + need > text.size()) return 0xFFFD;
  char32_t c = b0 & (0x7F >> need);
  for (size_t k = 1; k < need; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
  }
  len = need;
  return c;
}

// Start of the code point that ends just before `end`.
size_t start_before(std::string_view text, size_t end) {
  size_t i = end - 1;
  size_t steps = 0;
  // A UTF-8 character has at most three continuation bytes, so a longer run is not walked back
  // further.
  while (i > 0 && steps < 3 && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) {
    --i;
    ++steps;
  }
  return i;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank_text(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    size_t len;
    if (!is_unicode_space(decode_at(text, i, len))) return false;
    i += len;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t len;
    if (!is_unicode_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    const size_t start = start_before(text, end);
    size_t len;
    const char32_t c = decode_at(text, start, len);
    // The character must end exactly at `end`. For a space followed by a stray 0x80, start_before
    // lands on the space, whose length of 1 does not reach `end`, so nothing is trimmed.
    if (start < begin || start + len != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view trim_ascii_space(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_ascii_space(text[begin])) ++begin;
  while (end > begin && is_ascii_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace tavrik
