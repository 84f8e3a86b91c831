/*
 * Decodes a comment and trims Unicode white space from both ends, for text that comment_text()
 * could not settle as ASCII. Decoding comes first because the code point readers check no bounds
 * and rely on valid UTF-8. The result is a view that may point into scratch, so it must be used
 * before scratch changes.
 */
#include "pgn/movetext.h"

#include <cstdint>

#include "pgn/pgn_text.h"

namespace tavrik {

namespace {

// Unicode White_Space.
bool is_unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The code point ending at text[end - 1] and its byte length (text is valid UTF-8).
uint32_t last_code_point(std::string_view text, size_t end, size_t& len) {
  // Needs end > 0. Steps back over continuation bytes to the lead byte: E3 80 80 gives len 3 and
  // 0x3000.
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  len = end - i;
  const auto* b = reinterpret_cast<const unsigned char*>(text.data() + i);
  switch (len) {
    case 1: return b[0];
    case 2: return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    case 3: return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
    default: return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
  }
}

// The lead byte alone gives the length; `at` must be on a character boundary.
uint32_t first_code_point(std::string_view text, size_t at, size_t& len) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data() + at);
  if (b[0] < 0x80) { len = 1; return b[0]; }
  if (b[0] < 0xE0) { len = 2; return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu); }
  if (b[0] < 0xF0) { len = 3; return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu); }
  len = 4;
  return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
}

}  // namespace

std::string_view comment_text_general(std::string_view bytes, std::string& scratch) {
  std::string_view text = decode_pgn_text(bytes, scratch);
  size_t begin = 0, end = text.size(), len = 0;
  // ASCII ends (the usual case) need no decoding.
  auto ascii_space = [](unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
  while (begin < end && static_cast<unsigned char>(text[begin]) < 0x80) {
    if (!ascii_space(static_cast<unsigned char>(text[begin]))) break;
    ++begin;
  }
  while (begin < end && is_unicode_space(first_code_point(text, begin, len))) begin += len;
  // Stopping at `begin` keeps an all-blank text from being trimmed twice; it comes out empty. The
  // loop after this one also takes ASCII blanks, so mixed runs go entirely.
  while (end > begin && static_cast<unsigned char>(text[end - 1]) < 0x80) {
    if (!ascii_space(static_cast<unsigned char>(text[end - 1]))) break;
    --end;
  }
  while (end > begin && is_unicode_space(last_code_point(text, end, len))) end -= len;
  return text.substr(begin, end - begin);
}

}  // namespace tavrik
