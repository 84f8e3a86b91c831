/*
 * Lays out a guiding-text record front to back in one growing buffer: a reserved length word, the
 * format, titles, then contents. The format picks the width of the content lengths and whether
 * styles are written. The length word is filled in last, when the size is known.
 */
#include "support/chessbase/guiding_text_writer.h"

namespace tavrik::test {

namespace {

void le16(std::vector<uint8_t>& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void le32(std::vector<uint8_t>& out, size_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> text_bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> guiding_text_record(uint16_t format, const std::vector<GuidingTitle>& titles,
                                         const std::vector<GuidingContent>& contents,
                                         std::optional<uint32_t> length) {
  std::vector<uint8_t> out(4, 0);
  le16(out, format);
  le16(out, titles.size());
  for (const auto& t : titles) {
    out.push_back(t.language);
    out.push_back(0);
    // Title lengths are 16-bit in every format, so a title must stay below 65536 bytes.
    le16(out, t.text.size());
    append(out, t.text);
  }
  out.push_back(0);
  le16(out, contents.size());
  for (const auto& c : contents) {
    out.push_back(c.language);
    out.push_back(0);
    if (format == 1) {
      le16(out, c.text.size());
      append(out, c.text);
      le16(out, c.styles.size());
      append(out, c.styles);
    } else if (format == 2) {
      le32(out, c.text.size());
      append(out, c.text);
      le32(out, c.styles.size());
      append(out, c.styles);
    } else {
      le32(out, c.text.size());
      append(out, c.text);
      // Styles given here are not written; four zero bytes follow the text.
      le32(out, 0);
    }
  }
  // Big-endian with the top bit set, unlike the little-endian numbers above: 300 bytes gives 80 00
  // 01 2C.
  const uint32_t word = 0x80000000u | length.value_or(static_cast<uint32_t>(out.size()));
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(word >> (24 - 8 * k));
  return out;
}

}  // namespace tavrik::test
