// ChessBase text bytes to plain UTF-8. Texts come either as UTF-8 whose chess symbols are
// private-use characters, or as Windows-1252 overlaid with a chess font in which some
// bytes are figurine pieces and evaluation signs. Both become standard Unicode symbols;
// figurines become piece letters or Unicode figurines as the use asks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrik::chessbase {

struct CbTextOptions {
  // A figurine becomes K Q R B N P instead of U+2654..U+2659.
  bool piece_letters = false;
  // Prose: a figurine byte after a number is read as a currency sign more often, and
  // sixteen Latin-1 signs keep their own meaning.
  bool running_text = false;
};

// Names, entity strings, quotation strings, web links: letters on, prose off.
std::string decode_cb_text(std::span<const uint8_t> bytes);

// Private-use chess glyphs of UTF-8 text replaced by standard characters, then the
// figurine pass.
std::string map_private_use_glyphs(std::string_view utf8, CbTextOptions options);

// The symbol pass over UTF-8 text: figurines, evaluation signs.
std::string figurine_pass(std::string_view utf8, CbTextOptions options);

// The symbol pass over single-byte text; the other bytes read as Windows-1252.
std::string decode_legacy_text(std::span<const uint8_t> bytes, CbTextOptions options);

// The chess-font symbol a byte value (or a character below U+0100) stands for, as UTF-8.
std::optional<std::string_view> symbol_for_byte(uint8_t value);

// A fixed-size field without its NUL fill; figurines as Unicode figurines.
std::string decode_nul_field(std::span<const uint8_t> bytes, bool running_text);

// Like decode_nul_field, with each 0x9E byte of single-byte text as "[%diag]".
std::string decode_with_diagrams(std::span<const uint8_t> bytes, bool running_text);

}  // namespace tavrik::chessbase
