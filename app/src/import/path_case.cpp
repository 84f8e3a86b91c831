/*
 * Lower-cases text one code point at a time: decode reads a UTF-8 sequence, towlower_l maps it and
 * encode writes it back. Bytes that do not decode are copied one by one, so each pass moves on by
 * at least one byte and drops nothing. The locale handle is made once and shared by later calls.
 */
#include "import/path_case.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace tavrik {

namespace {

// Decodes one UTF-8 sequence at s[i]; 0 length for an invalid one.
size_t decode(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  const size_t left = s.size() - i;
  // Tests k < left before reading b(k), so a sequence cut off at the end of the text reads nothing
  // past it.
  const auto cont = [&](size_t k) { return k < left && (b(k) & 0xC0) == 0x80; };
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    cp = (char32_t(c & 0x1F) << 6) | (b(1) & 0x3F);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    cp = (char32_t(c & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // E0 80 80 would give 0, an overlong form; such values and surrogates count as invalid.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    cp = (char32_t(c & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
         (b(3) & 0x3F);
    // F4 90 80 80 gives 0x110000, one above the last code point, and is refused.
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

locale_t utf8_locale() {
  // Null if newlocale fails; lower_case_path then copies non-ASCII sequences unchanged.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

std::string lower_case_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  const locale_t loc = utf8_locale();
  for (size_t i = 0; i < path.size();) {
    char32_t cp = 0;
    const size_t n = decode(path, i, cp);
    if (n == 0) {
      out += path[i];
      ++i;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    } else if (loc != static_cast<locale_t>(0)) {
      encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)), out);
    } else {
      out.append(path.substr(i, n));
    }
    // Moves by the bytes read, since the lower-case form may be encoded in a different number of
    // bytes.
    i += n;
  }
  return out;
}

}  // namespace tavrik
