// Guiding texts of a classic ChessBase database: prose documents stored in the .cbg beside
// the games, with titles in several languages and one version of the content per language
// (rich text with its style blob, or HTML).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

// The text record at `offset` of the .cbg. Nothing past `limit` (where the next index
// record's data starts, or the .cbg length for the last one) or past the record's own
// length is read. Fails with the damage's error text.
Result<TextRecord> cbh_text_record(std::span<const uint8_t> cbg, uint64_t offset, uint64_t limit);

// The u32 at `at`, least significant byte first; the caller guarantees four bytes.
uint32_t read_le_u32(std::span<const uint8_t> bytes, size_t at);

// The paragraph texts of a version's plain text: split at carriage returns, U+0004 removed,
// trimmed of white space, empty pieces left out.
std::vector<std::string> plain_text_paragraphs(std::string_view text);

}  // namespace tavrik::chessbase
