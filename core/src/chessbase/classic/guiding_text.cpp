/*
 * Decodes a guiding text record in one forward pass and splits its plain text into paragraphs. A
 * single cursor moves through the titles and then the content versions, with every length checked
 * against one end bound before the bytes are touched. Damage to a header or a text fails the whole
 * record, while a short style blob is only cut. The decoded text of each version is what the
 * paragraph splitter is meant for.
 */
#include "chessbase/classic/guiding_text.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "chessbase/text_decoding.h"
#include "text/white_space.h"

namespace tavrik::chessbase {

namespace {

uint16_t le_u16(std::span<const uint8_t> b, uint64_t at) {
  return bytes::le16(b.data() + at);
}

Status fail(std::string text) { return Status::input_error(std::move(text)); }

std::string numbered(const char* what, uint64_t n, const char* damage) {
  return std::string("Guiding text: ") + what + " " + std::to_string(n) + " " + damage;
}

}  // namespace

uint32_t read_le_u32(std::span<const uint8_t> b, size_t at) {
  return bytes::le32(b.data() + at);
}

Result<TextRecord> cbh_text_record(std::span<const uint8_t> cbg, uint64_t offset, uint64_t limit) {
  const uint64_t size = cbg.size();
  // The subtraction comes after the offset test, so it cannot wrap, and a huge offset cannot slip
  // through as offset + 4 might.
  if (offset > size || size - offset < 4) return fail("CBG offset out of bounds");
  const uint64_t o = offset;
  const uint32_t first = bytes::be32(cbg.data() + o);
  if ((first & 0x80000000u) == 0) return fail("Not a guiding text entry (bit 31 not set)");
  // The low 31 bits give a length counted from the record's own start. With offset 100, length 50
  // and limit 140 the end is 140, not 150. The sum is made in 64 bits and cannot overflow.
  const uint64_t e = std::min({o + (first & 0x7FFFFFFFu), limit, size});
  // Format and title count take the bytes up to o + 8, so this one test covers both reads. It also
  // catches a limit that lies before the offset.
  if (e < o + 8) return fail("Guiding text: header truncated");
  const uint16_t format = le_u16(cbg, o + 4);
  if (format < 1 || format > 3) {
    return fail("Guiding text: unknown format " + std::to_string(format));
  }
  const uint16_t title_count = le_u16(cbg, o + 6);

  // Every read below first checks that its bytes lie before e.
  const auto left = [&](uint64_t at) { return at <= e ? e - at : 0; };
  // Does no checking itself: call it only after left() has shown that n bytes remain.
  const auto bytes = [&](uint64_t at, uint64_t n) {
    return cbg.subspan(static_cast<size_t>(at), static_cast<size_t>(n));
  };

  TextRecord record;
  record.html = format == 3;
  uint64_t at = o + 8;
  for (uint32_t t = 0; t < title_count; ++t) {
    if (left(at) < 4) return fail(numbered("title", t, "truncated"));
    const uint8_t language = cbg[at];
    const uint16_t n = le_u16(cbg, at + 2);
    at += 4;
    if (left(at) < n) return fail(numbered("title", t, "string truncated"));
    record.titles.push_back(TextTitle{language, decode_with_diagrams(bytes(at, n), true)});
    at += n;
  }
  if (left(at) < 3) return fail("Guiding text: content header truncated");
  const uint16_t content_count = le_u16(cbg, at + 1);
  at += 3;
  for (uint32_t c = 0; c < content_count; ++c) {
    if (left(at) < 4) return fail(numbered("content", c, "truncated"));
    TextVersion version;
    version.language = cbg[at];
    // Format 1 has 16-bit lengths for text and styles; formats 2 and 3 have 32-bit ones, hence the
    // larger minimum header.
    if (format == 1) {
      const uint16_t n = le_u16(cbg, at + 2);
      at += 4;
      if (left(at) < n) return fail(numbered("content", c, "text truncated"));
      const auto text = bytes(at, n);
      at += n;
      if (left(at) < 2) return fail(numbered("content", c, "fmt header truncated"));
      const uint16_t s = le_u16(cbg, at);
      at += 2;
      // A style length beyond the end is cut, not refused: 500 declared with 120 left keeps 120.
      // The cursor then stands at the end, so a further version fails as truncated.
      const uint64_t kept = std::min<uint64_t>(s, left(at));
      version.text = decode_with_diagrams(text, true);
      version.rich.assign(text.begin(), text.end());
      const auto styles = bytes(at, kept);
      version.styles.assign(styles.begin(), styles.end());
      at += kept;
    } else {
      if (left(at) < 6) return fail(numbered("content", c, "size truncated"));
      const uint32_t n = read_le_u32(cbg, static_cast<size_t>(at + 2));
      at += 6;
      if (left(at) < n) {
        return fail(numbered("content", c, format == 2 ? "text truncated" : "html truncated"));
      }
      const auto text = bytes(at, n);
      at += n;
      version.text = decode_with_diagrams(text, true);
      if (format == 2) {
        if (left(at) < 4) return fail(numbered("content", c, "fmt header truncated"));
        const uint32_t s = read_le_u32(cbg, static_cast<size_t>(at));
        at += 4;
        const uint64_t kept = std::min<uint64_t>(s, left(at));
        version.rich.assign(text.begin(), text.end());
        const auto styles = bytes(at, kept);
        version.styles.assign(styles.begin(), styles.end());
        // HTML is followed by four bytes that are skipped when present. Their absence is accepted,
        // so a last version may end right after its text.
        at += kept;
      } else if (left(at) >= 4) {
        at += 4;
      }
    }
    record.versions.push_back(std::move(version));
  }
  return record;
}

std::vector<std::string> plain_text_paragraphs(std::string_view text) {
  std::vector<std::string> out;
  size_t begin = 0;
  // The bound is inclusive so that the piece after a final carriage return is visited too. It is
  // empty and gets dropped, and begin then passes the size and ends the loop.
  while (begin <= text.size()) {
    size_t end = text.find('\r', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string piece;
    for (char ch : text.substr(begin, end - begin)) {
      if (ch != '\x04') piece.push_back(ch);
    }
    const std::string_view trimmed = trim_white_space(piece);
    if (!trimmed.empty()) out.emplace_back(trimmed);
    begin = end + 1;
  }
  return out;
}

}  // namespace tavrik::chessbase
