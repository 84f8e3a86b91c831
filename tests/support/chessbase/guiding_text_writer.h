// Writes the guiding-text records of a classic ChessBase .cbg for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrik::test {

struct GuidingTitle {
  uint8_t language = 0;
  std::vector<uint8_t> text;
};

struct GuidingContent {
  uint8_t language = 0;
  std::vector<uint8_t> text;    // rich-text characters, or the HTML document
  std::vector<uint8_t> styles;  // formats 1 and 2 only
};

std::vector<uint8_t> text_bytes(std::string_view text);

// One record: format 1 (16-bit lengths), 2 (32-bit lengths) or 3 (HTML). The length in
// the first word is the record's own unless `length` says otherwise.
std::vector<uint8_t> guiding_text_record(uint16_t format, const std::vector<GuidingTitle>& titles,
                                         const std::vector<GuidingContent>& contents,
                                         std::optional<uint32_t> length = std::nullopt);

}  // namespace tavrik::test
