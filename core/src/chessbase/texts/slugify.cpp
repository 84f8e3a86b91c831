/*
 * Lower-cases the text as a whole, then builds the slug code point by code point, with dash runs
 * collapsed as they arise and the byte limit applied last.
 */
#include "chessbase/texts/slugify.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tavrik::texts {

namespace {

constexpr size_t kMaxBytes = 64;

bool letter_or_digit(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

void drop_trailing_dashes(std::string& s) {
  while (!s.empty() && s.back() == '-') s.pop_back();
}

}  // namespace

std::string slugify(std::string_view text) {
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result the same whatever the user's language settings.
  lower.toLower(icu::Locale::getRoot());
  std::string out;
  for (int32_t i = 0; i < lower.length(); i = lower.moveIndex32(i, 1)) {
    const UChar32 c = lower.char32At(i);
    if (!letter_or_digit(c)) {
      if (!out.empty() && out.back() != '-') out.push_back('-');
      continue;
    }
    char bytes[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, c);
    out.append(bytes, static_cast<size_t>(n));
  }
  drop_trailing_dashes(out);
  if (out.size() > kMaxBytes) {
    // out[cut] is the first byte to go; while it is a continuation byte the cut moves back, so a
    // three-byte letter at bytes 63 to 65 is dropped whole.
    size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    drop_trailing_dashes(out);
  }
  return out.empty() ? "untitled" : out;
}

}  // namespace tavrik::texts
