/*
 * Turns raw ChessBase text bytes into UTF-8: bytes that form valid UTF-8 are taken as such, others
 * are read as single-byte text. Both paths run each character through SymbolPass::replace, which
 * either writes a chess symbol or tells its caller to copy the character. For UTF-8,
 * map_private_use_glyphs first swaps private-use glyphs and then runs that same pass over the
 * result. The entry points that take raw bytes differ in the options they set and in how they
 * treat NULs and diagram marks. The only shared data are constant tables, so calls do not affect
 * each other.
 */
#include "chessbase/text_decoding.h"

#include <algorithm>
#include <array>

#include "text/utf8.h"
#include "text/white_space.h"
#include "text/windows1252.h"

namespace tavrik::chessbase {

namespace {

// Indexed by a byte value or by a code point below U+0100. An entry left null has no chess symbol.
constexpr std::array<const char*, 256> make_symbols() {
  std::array<const char*, 256> t{};
  t[0x81] = "\u25BD";
  t[0x8D] = "\u00D7";
  t[0x8E] = "+";
  t[0x8F] = "=";
  t[0x90] = "\u2013";
  t[0x9D] = "\u25A1";
  t[0xA2] = "\u2654";
  t[0xA3] = "\u2655";
  t[0xA4] = "\u2658";
  t[0xA5] = "\u2657";
  t[0xA6] = "\u2656";
  t[0xA7] = "\u2659";
  t[0xA9] = "\u221E=";
  t[0xAA] = "\u231E";
  t[0xAB] = "\u27EA";
  t[0xAC] = "\u22A5";
  t[0xAE] = "\u25EA";
  t[0xAF] = "\u2B1B";
  t[0xB0] = "\u221E=";
  t[0xB2] = "\u2A72";
  t[0xB3] = "\u2A71";
  t[0xB5] = "\u2213";
  t[0xB9] = "\u2313";
  t[0xBA] = "\u231F";
  t[0xBB] = "\u27EB";
  t[0xDE] = "\u25CB\u25CB";
  t[0xF7] = "\u221E";
  t[0xFE] = "\u26A8";
  return t;
}
constexpr std::array<const char*, 256> kSymbols = make_symbols();

// Signs prose keeps as their Latin-1 characters.
constexpr bool is_kept_sign(uint32_t c) {
  // Each sign here also has an entry in the symbol table, so this list decides that prose keeps
  // it: 0xB0 stays a degree sign in running text and becomes U+221E with "=" elsewhere.
  switch (c) {
    case 0xA7: case 0xA9: case 0xAA: case 0xAB: case 0xAE: case 0xAF: case 0xB0: case 0xB2:
    case 0xB3: case 0xB5: case 0xB9: case 0xBA: case 0xBB: case 0xDE: case 0xF7: case 0xFE:
      return true;
    default:
      return false;
  }
}

// Letters of the figurine values 0xA2..0xA7.
constexpr char kFigurineLetters[] = {'K', 'Q', 'N', 'B', 'R', 'P'};

// Private-use glyphs U+E000..U+E02F; nullptr marks the piece rows, "" a removed glyph.
constexpr std::array<const char*, 48> kPrivateUse = {
    "\u221E=", "\u29C9", "\u25EA", "\u2B1B", "\u231F", "[%diag]", "", "\u25CB\u25CB",
    "\u26A8", "\u221E", "\u00B1", "\u2264", "\u2265", "\u25B3", "\u27EA", "\u27EB",
    "\u00D7", "\u2190", "\u2191", "\u2192", "\u2193", "\u2194", "\u2195", "\u21C4",
    "\u21D4", "\u2197", "\u2213", "\u231E", "\u2295", "\u2299", "\u229E", "\u22A5",
    "\u2313", "\u25A1", "\u25BD", "\u25EF", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "\u25CB", "\u25CB\u25CB", "\u25CB\u25CB", "\u21BB", "\u2A71", "\u2A72",
};
// The piece rows run king, queen, rook, bishop, knight, pawn.
constexpr char kPrivateUseLetters[] = {'K', 'Q', 'R', 'B', 'N', 'P'};
// Same order as the letters above, so one index, the code point minus 0xE024, serves both.
constexpr const char* kPrivateUseFigurines[] = {"\u2654", "\u2655", "\u2656",
                                                "\u2657", "\u2658", "\u2659"};

constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_file(int c) { return c >= 'a' && c <= 'h'; }
constexpr bool is_rank(int c) { return c >= '1' && c <= '8'; }

// The symbol pass, on the bytes of `s` (single-byte text or UTF-8: every look around the
// current character tests for ASCII only, so it works on the bytes of either).
class SymbolPass {
 public:
  // Keeps only a view of `s`, so the text must outlive the pass.
  SymbolPass(std::string_view s, CbTextOptions options) : s_(s), options_(options) {}

  // -1 past the end.
  int at(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : -1; }

  // An "x" before the square is passed over, so "xe4" counts like "e4". Positions past the end
  // read as -1, which is neither file nor rank, so callers need no bounds check.
  bool square_at(size_t p) const {
    if (at(p) == 'x') ++p;
    return is_file(at(p)) && is_rank(at(p + 1));
  }

  // Spaces between the number and the value are ignored.
  bool preceded_by_digit(size_t start) const {
    size_t i = start;
    while (i > 0 && s_[i - 1] == ' ') --i;
    return i > 0 && is_digit(static_cast<unsigned char>(s_[i - 1]));
  }

  // Whether the figurine value occupying [start, end) is a piece here.
  bool is_piece(size_t start, size_t end) const {
    // A digit right after the value raises doubt in either mode, a digit before it only in prose.
    const bool next_to_number =
        is_digit(at(end)) || (options_.running_text && preceded_by_digit(start));
    if (!next_to_number) return true;
    // A number before and nothing after, as at the end of a price.
    if (end >= s_.size()) return false;
    if (square_at(end)) return true;
    // A file or rank that tells two pieces apart may precede the square. 0xA3 before "1e4" is a
    // queen, since e4 follows the rank; before "100" it is not, and the pound sign stays.
    return (is_file(at(end)) || is_rank(at(end))) && square_at(end + 1);
  }

  // 0xA7 is the pawn figurine outside prose; in prose it stays the section sign.
  bool is_figurine(uint32_t c) const {
    return c >= 0xA2 && c <= (options_.running_text ? 0xA6u : 0xA7u);
  }

  // Writes the replacement of character c at [start, end); false when c is to be copied.
  bool replace(uint32_t c, size_t start, size_t end, std::string& out) const {
    // The table ends at 0xFF. This also leaves standard symbols from U+0100 up as they are.
    if (c >= 0x100) return false;
    // Must come before the table lookup, which would find a symbol for these signs too.
    if (options_.running_text && is_kept_sign(c)) return false;
    if (is_figurine(c)) {
      // Returns instead of falling through, because the lookup below would turn the currency sign
      // into a figurine after all.
      if (!is_piece(start, end)) return false;
      if (options_.piece_letters) {
        out.push_back(kFigurineLetters[c - 0xA2]);
      } else {
        out.append(kSymbols[c]);
      }
      return true;
    }
    if (kSymbols[c] != nullptr) {
      out.append(kSymbols[c]);
      return true;
    }
    return false;
  }

 private:
  std::string_view s_;
  CbTextOptions options_;
};

std::string_view as_chars(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// U+E000 begins with byte 0xEE in UTF-8. A smaller byte, continuation bytes included, cannot start
// a private-use character and is stepped over without decoding.
bool has_private_use(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0xEE) {
      ++i;
      continue;
    }
    const char32_t c = next_utf8_char(utf8, i);
    if (c >= 0xE000 && c <= 0xF8FF) return true;
  }
  return false;
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::optional<std::string_view> symbol_for_byte(uint8_t value) {
  if (kSymbols[value] == nullptr) return std::nullopt;
  return std::string_view(kSymbols[value]);
}

std::string figurine_pass(std::string_view utf8, CbTextOptions options) {
  // Most texts are ASCII without a symbol byte: nothing to replace in them.
  if (std::none_of(utf8.begin(), utf8.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b >= 0x80 || kSymbols[b] != nullptr;
      })) {
    return std::string(utf8);
  }
  const SymbolPass pass(utf8, options);
  std::string out;
  out.reserve(utf8.size() + 16);
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = next_utf8_char(utf8, i);
    // After the decoding step [start, i) spans the bytes of this character, so one without a
    // replacement is copied unchanged.
    if (!pass.replace(c, start, i, out)) out.append(utf8.substr(start, i - start));
  }
  return out;
}

std::string decode_legacy_text(std::span<const uint8_t> bytes, CbTextOptions options) {
  const std::string_view s = as_chars(bytes);
  const SymbolPass pass(s, options);
  std::string out;
  out.reserve(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = bytes[i];
    // One byte is one character here, so the text after it starts at i + 1.
    if (!pass.replace(c, i, i + 1, out)) append_windows1252_byte(c, out);
  }
  return out;
}

std::string map_private_use_glyphs(std::string_view utf8, CbTextOptions options) {
  // Without private-use characters the intermediate copy is not needed.
  if (!has_private_use(utf8)) return figurine_pass(utf8, options);
  std::string mapped;
  mapped.reserve(utf8.size() + 16);
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = next_utf8_char(utf8, i);
    if (c < 0xE000 || c > 0xF8FF) {
      mapped.append(utf8.substr(start, i - start));
    } else if (c <= 0xE02F) {
      // Private-use characters above U+E02F reach neither branch and are dropped, as the table has
      // no entry for them.
      const char* glyph = kPrivateUse[c - 0xE000];
      if (glyph != nullptr) {
        mapped.append(glyph);
      } else if (options.piece_letters) {
        // The null entries are exactly U+E024..U+E029, so the index stays within 0..5: U+E026
        // gives 'R'.
        mapped.push_back(kPrivateUseLetters[c - 0xE024]);
      } else {
        mapped.append(kPrivateUseFigurines[c - 0xE024]);
      }
    }
  }
  // Glyphs just mapped come through unchanged: they are ASCII, lie at or above U+0100, or, like
  // U+00D7 and U+00B1, have no entry in kSymbols.
  return figurine_pass(mapped, options);
}

std::string decode_cb_text(std::span<const uint8_t> bytes) {
  const CbTextOptions options{.piece_letters = true, .running_text = false};
  const std::string_view s = as_chars(bytes);
  if (is_valid_utf8(s)) return map_private_use_glyphs(s, options);
  return decode_legacy_text(bytes, options);
}

std::string decode_nul_field(std::span<const uint8_t> bytes, bool running_text) {
  const CbTextOptions options{.piece_letters = false, .running_text = running_text};
  std::string_view s = as_chars(bytes);
  // UTF-8 loses only its trailing NULs, while single-byte text is cut at its first NUL, so
  // leftover bytes behind that NUL do not reach the result.
  if (is_valid_utf8(s)) {
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return map_private_use_glyphs(s, options);
  }
  const size_t nul = s.find('\0');
  return decode_legacy_text(bytes.first(nul == std::string_view::npos ? s.size() : nul), options);
}

std::string decode_with_diagrams(std::span<const uint8_t> bytes, bool running_text) {
  constexpr uint8_t kMark = 0x9E;
  std::string_view s = as_chars(bytes);
  // Most texts are plain ASCII without a symbol byte: they come out as they are, less the
  // trailing NULs, without the passes below.
  if (std::none_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x80 || kSymbols[b] != nullptr; })) {
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return std::string(s);
  }
  // 0x9E can also be a continuation byte, as in U+265E (E2 99 9E), so valid UTF-8 must not be
  // split at it.
  if (s.find(static_cast<char>(kMark)) == std::string_view::npos || is_valid_utf8(s)) {
    return decode_nul_field(bytes, running_text);
  }
  std::string out;
  out.reserve(s.size() * 2);
  size_t begin = 0;
  for (;;) {
    const size_t mark = s.find(static_cast<char>(kMark), begin);
    const size_t end = mark == std::string_view::npos ? s.size() : mark;
    // Each stretch between marks is decoded alone, so its encoding is judged and its NULs are
    // dropped separately. The bytes 'a', 0x9E, 'b' give "a[%diag]b".
    out.append(decode_nul_field(bytes.subspan(begin, end - begin), running_text));
    if (mark == std::string_view::npos) break;
    out.append("[%diag]");
    begin = mark + 1;
  }
  const std::string_view trimmed = trim_white_space(out);
  // Equal sizes mean nothing was trimmed, so the string is returned without building a second one.
  if (trimmed.size() == out.size()) return out;
  return std::string(trimmed);
}

}  // namespace tavrik::chessbase
