// The guiding texts of a 2CB database: a framed record in the game-data file holding one
// document per language (HTML, or legacy ChessBase text in older data), with its titles
// in the name file. The search-mask links that 2CB stores in Base64 are rewritten into
// the plain form of the classic generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

inline constexpr uint32_t kTextPayloadMagic = 0x51000;

// One language slot of a text record: its language id and its bytes (borrowed).
struct TextSlot {
  uint32_t language = 0;
  std::span<const uint8_t> bytes;
};

// The text record in a framed record, with the titles found for it (as lid_text_titles
// gives them). Errors: "2CBH text: bad frame magic", "... truncated header", "... payload
// runs past the record", "... bad payload magic", "... truncated slot count", "... slot
// {} truncated", "... slot {} runs past the payload".
Result<TextRecord> twocb_text_record(std::span<const uint8_t> frame, const std::vector<TextTitle>& titles);

// One version per usable slot (bytes present, known language), in slot order.
std::vector<TextVersion> convert_text_slots(std::span<const TextSlot> slots, bool html);
// The version of one slot, or nothing for an empty slot or an unknown language.
std::optional<TextVersion> convert_text_slot(const TextSlot& slot, bool html);

// Titles with their language index in place of the stored id, in stored order; titles of
// unknown language or with nothing but NULs are left out.
std::vector<TextTitle> collect_text_titles(const std::vector<TextTitle>& titles);

// Whether some slot holds something other than an HTML document with the standard head.
bool text_has_content(std::span<const TextSlot> slots);

// The slot's bytes with the Base64 search-mask links rewritten.
std::string rewrite_search_mask_links(std::span<const uint8_t> bytes);

struct Base64Run {
  std::string bytes;
  size_t end = 0;  // just after the run
};
// Decodes the Base64 run at `start` (white space before it skipped), or nothing when it is
// not a whole run of groups of four with padding only at its end.
std::optional<Base64Run> decode_base64(std::span<const uint8_t> bytes, size_t start);

}  // namespace tavrik::chessbase
