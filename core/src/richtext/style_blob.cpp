/*
 * Reads the style blob front to back with a single position that each record moves forward: a
 * six-byte head, object records, character styles, runs, and optionally override styles. The runs
 * carry no count of their own, so the length of the text decides where they end and must match the
 * encoding they were written for. Errors stop the parse, except among the overrides, where the
 * records read so far are kept.
 */
#include "richtext/style_blob.h"

#include <utility>

#include "richtext/blob_strings.h"
#include "text/utf8.h"

namespace tavrik::richtext {

namespace {

constexpr const char* kTruncated = "style blob truncated";

Status truncated() { return Status::input_error(kTruncated); }

bool flag_value(std::span<const uint8_t> v) { return !v.empty() && v[0] != 0; }

// A value too short for two bytes counts as 0, the field's default.
uint16_t short_value(std::span<const uint8_t> v) { return le_u16(v, 0).value_or(0); }

void apply_property(CharStyle& st, uint16_t key, std::span<const uint8_t> v) {
  switch (key) {
    case 1: st.bold = flag_value(v); break;
    case 2: st.italic = flag_value(v); break;
    case 3: st.underline = flag_value(v); break;
    // The size stays absent if the value has fewer than four bytes.
    case 4: st.size = le_u32(v, 0); break;
    case 5: st.alignment = short_value(v); break;
    case 6: st.indent = short_value(v); break;
    case 7: st.colour_index = short_value(v); break;
    case 9:
      // Three u16 components; the high byte of each is the 8-bit channel.
      if (v.size() == 6) st.rgb = std::array<uint8_t, 3>{v[1], v[3], v[5]};
      break;
    default: break;
  }
}

}  // namespace

Result<ParsedCharStyle> parse_char_style(std::span<const uint8_t> blob, size_t pos) {
  const std::optional<uint32_t> count = le_u32(blob, pos);
  const std::optional<uint16_t> font_size = le_u16(blob, pos + 4);
  const std::optional<uint16_t> name_len = le_u16(blob, pos + 6);
  if (!count || !font_size || !name_len) return truncated();
  // The font entry's size includes the two bytes of the name's own length, so a five-byte name
  // needs a size of 7.
  if (*count < 1 || *count > 64 || *font_size != *name_len + 2u) {
    return Status::input_error("bad style record");
  }
  pos += 8;
  if (!fits(blob, pos, *name_len)) return truncated();
  ParsedCharStyle out;
  out.style.font.reserve(*name_len);
  for (size_t i = 0; i < *name_len; ++i) append_utf8(blob[pos + i], out.style.font);
  pos += *name_len;
  // Starts at 1 because the count includes the font entry just read.
  for (uint32_t i = 1; i < *count; ++i) {
    const std::optional<uint16_t> key = le_u16(blob, pos);
    const std::optional<uint16_t> size = le_u16(blob, pos + 2);
    if (!key || !size || !fits(blob, pos + 4, *size)) return truncated();
    apply_property(out.style, *key, blob.subspan(pos + 4, *size));
    // Skips by the stated size, so properties with unknown keys are passed over: one with a 4-byte
    // value takes 8 bytes.
    pos += 4 + size_t{*size};
  }
  out.next = pos;
  return out;
}

Result<StyleBlob> parse_style_blob(std::u32string text, std::span<const uint8_t> blob) {
  // Guarantees that the object count below can be read without a check.
  if (blob.size() < 6) return truncated();
  StyleBlob out;
  out.text = std::move(text);
  const uint16_t object_count = *le_u16(blob, 2);
  size_t pos = 6;
  for (uint32_t i = 0; i < object_count; ++i) {
    const std::optional<uint16_t> type = le_u16(blob, pos);
    const std::optional<uint16_t> anchor = le_u16(blob, pos + 2);
    const std::optional<uint16_t> len = le_u16(blob, pos + 4);
    if (!type || !anchor || !len || !fits(blob, pos + 6, *len)) return truncated();
    const auto data = blob.subspan(pos + 6, *len);
    out.objects.push_back(RichObjectRecord{*type, *anchor, {data.begin(), data.end()}});
    pos += 6 + size_t{*len};
  }

  const std::optional<uint16_t> style_count = le_u16(blob, pos);
  if (!style_count) return truncated();
  if (*style_count == 0) return Status::input_error("no character styles");
  pos += 2;
  for (uint32_t i = 0; i < *style_count; ++i) {
    const std::optional<uint16_t> id = le_u16(blob, pos);
    if (!id) return truncated();
    Result<ParsedCharStyle> st = parse_char_style(blob, pos + 2);
    if (!st) return st.status();
    // If an id occurs twice, the later style wins.
    out.char_styles.insert_or_assign(*id, std::move(st->style));
    pos = st->next;
  }

  const uint64_t total = out.text.size();
  uint64_t covered = 0;
  while (covered < total) {
    const std::optional<uint16_t> length = le_u16(blob, pos);
    const std::optional<uint16_t> style_id = le_u16(blob, pos + 2);
    const std::optional<uint16_t> override = le_u16(blob, pos + 4);
    if (!length || !style_id || !override) return truncated();
    // Required even of a run with an override, since Converter falls back to this style when the
    // override number is out of range.
    if (!out.char_styles.contains(*style_id)) {
      return Status::input_error("run uses unknown style " + std::to_string(*style_id));
    }
    out.runs.push_back(StyleRun{covered, *length, *style_id, *override});
    // A run of length 0 covers nothing but still moves the position, so the loop ends at the
    // latest with the blob.
    covered += *length;
    pos += 6;
  }
  // Runs of 6 and 5 over a text of 10 characters end at 11 and are refused.
  if (covered != total) return Status::input_error("runs overshoot the text");

  // At the end of the blob the read gives no value, which compares unequal, so a blob without
  // overrides is accepted.
  if (le_u16(blob, pos) == 0xFFFF) {
    pos += 2;
    while (pos < blob.size()) {
      Result<ParsedCharStyle> st = parse_char_style(blob, pos);
      if (!st) break;  // a broken record ends the list; the error is not the blob's
      out.overrides.push_back(std::move(st->style));
      pos = st->next;
    }
  }
  return out;
}

}  // namespace tavrik::richtext
