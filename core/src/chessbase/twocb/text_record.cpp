/*
 * Checks a framed guiding text, cuts its payload into language slots that borrow the frame's
 * bytes, and builds the record's versions and titles. One choice between HTML and legacy decoding
 * is made for the whole record, after all slots are cut and before the first is converted. Each
 * slot has its links rewritten as raw bytes before decoding, because the Base64 arguments unpack
 * to bytes that need the same decoding as the text around them. Slots and titles take their
 * language index from one table, and both lists end up sorted by it.
 */
#include "chessbase/twocb/text_record.h"

#include <algorithm>
#include <string_view>

#include "chessbase/text_decoding.h"
#include "base/byte_reader.h"
#include "chessbase/twocb/record_frame.h"
#include "text/utf8.h"
#include "text/windows1252.h"

namespace tavrik::chessbase {

using namespace bytes;

namespace {

constexpr std::string_view kStandardHead =
    "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n</head>\n<body>\n";
// text_has_content compares this head byte for byte, so a changed space or line feed would send
// HTML records down the legacy path.
static_assert(kStandardHead.size() == 97);

constexpr std::string_view kSearchMask2 = "CBLink(tag_search_mask2,";
constexpr std::string_view kDoubleSearchMask2 = "CBLink(tag_double_search_mask2,";

// The whole 32-bit id must match: 42 gives 0, while 298 (256 + 42) is unknown. Id 0 gives the
// highest index, so such a version sorts last.
std::optional<uint8_t> slot_language(uint32_t id) {
  switch (id) {
    case 42: return 0;
    case 53: return 1;
    case 49: return 2;
    case 43: return 3;
    case 70: return 4;
    case 103: return 5;
    case 117: return 6;
    case 0: return 7;
    default: return std::nullopt;
  }
}

// Only the low byte of a title's id counts, so 298 (0x12A) is read as 42 and gives 0. A low byte
// of 0 is refused here, although a slot may have id 0.
std::optional<uint8_t> title_language(uint32_t id) {
  const uint8_t low = static_cast<uint8_t>(id);
  if (low == 0) return std::nullopt;
  return slot_language(low);
}

std::string_view as_chars(std::span<const uint8_t> b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

void strip_trailing_nuls(std::string& s) {
  while (!s.empty() && s.back() == '\0') s.pop_back();
}

int base64_value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// `pos` must not exceed the size, or the subtraction wraps round.
bool starts_with(std::span<const uint8_t> bytes, size_t pos, std::string_view prefix) {
  return bytes.size() - pos >= prefix.size() && as_chars(bytes.subspan(pos, prefix.size())) == prefix;
}

// HTML text: valid runs kept, each byte of an invalid sequence as Windows-1252; the glyph
// mapping applies to the last valid run, as it did when the whole text was valid.
std::string decode_html(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  // Each round takes one valid run and one invalid sequence off the front, so the loop relies on a
  // length of at least 1 for an invalid sequence.
  for (;;) {
    const size_t valid = valid_utf8_prefix(raw);
    if (valid == raw.size()) {
      out += map_private_use_glyphs(raw, CbTextOptions{.piece_letters = false, .running_text = true});
      break;
    }
    out.append(raw.substr(0, valid));
    raw.remove_prefix(valid);
    const size_t bad = invalid_utf8_sequence_len(raw);
    for (size_t i = 0; i < bad; ++i) append_windows1252_byte(static_cast<uint8_t>(raw[i]), out);
    raw.remove_prefix(bad);
  }
  strip_trailing_nuls(out);
  return out;
}

}  // namespace

// "TWE=" has the values 19, 22, 4 and one padding, which make 0x4D6100 and give the two bytes
// "Ma". An empty run is a success with no bytes, since its length 0 is a multiple of four.
std::optional<Base64Run> decode_base64(std::span<const uint8_t> bytes, size_t start) {
  size_t pos = start > bytes.size() ? bytes.size() : start;
  while (pos < bytes.size()) {
    const uint8_t c = bytes[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') break;
    ++pos;
  }
  size_t end = pos;
  while (end < bytes.size() && (base64_value(bytes[end]) >= 0 || bytes[end] == '=')) ++end;
  const size_t length = end - pos;
  // From here on each group is whole, so reading four bytes at `g` stays inside the run.
  if (length % 4 != 0) return std::nullopt;
  Base64Run run;
  run.end = end;
  run.bytes.reserve(length / 4 * 3);
  for (size_t g = pos; g < end; g += 4) {
    const bool last = g + 4 == end;
    int values[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t c = bytes[g + i];
      if (c == '=') {
        ++padding;
        values[i] = 0;
      } else {
        if (padding > 0) return std::nullopt;  // "=" before a data character
        values[i] = base64_value(c);
      }
    }
    // Padding may only finish the run, and a group needs at least two data characters to yield a
    // byte.
    if (padding > 2 || (padding > 0 && !last)) return std::nullopt;
    const uint32_t v = static_cast<uint32_t>(values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3]);
    run.bytes += static_cast<char>(v >> 16);
    if (padding < 2) run.bytes += static_cast<char>((v >> 8) & 0xFF);
    if (padding < 1) run.bytes += static_cast<char>(v & 0xFF);
  }
  return run;
}

// Copies byte by byte and replaces a link only when all of it parses; a malformed one falls
// through to the plain copy and stays as it was. "CBLink(tag_search_mask2,TWE=)" becomes
// "CBLink(tag_search_mask,Ma)". The decoded bytes are not scanned again.
std::string rewrite_search_mask_links(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (starts_with(bytes, pos, kSearchMask2)) {
      const std::optional<Base64Run> run = decode_base64(bytes, pos + kSearchMask2.size());
      if (run && run->end < bytes.size() && bytes[run->end] == ')') {
        out += "CBLink(tag_search_mask,";
        out += run->bytes;
        out += ')';
        pos = run->end + 1;
        continue;
      }
    } else if (starts_with(bytes, pos, kDoubleSearchMask2)) {
      const std::optional<Base64Run> first = decode_base64(bytes, pos + kDoubleSearchMask2.size());
      if (first && first->end < bytes.size() && bytes[first->end] == ',') {
        const std::optional<Base64Run> second = decode_base64(bytes, first->end + 1);
        if (second && second->end < bytes.size()) {
          // Other arguments may follow the second mask; everything up to the closing bracket is
          // kept as it stands.
          size_t close = second->end;
          while (close < bytes.size() && bytes[close] != ')') ++close;
          if (close < bytes.size()) {
            out += "CBLink(tag_double_search_mask,";
            out += first->bytes;
            out += ',';
            out += second->bytes;
            out += as_chars(bytes.subspan(second->end, close - second->end));
            out += ')';
            pos = close + 1;
            continue;
          }
        }
      }
    }
    out += static_cast<char>(bytes[pos]);
    ++pos;
  }
  return out;
}

// Empty slots say nothing either way, but a slot with bytes that is shorter than the head counts
// as content.
bool text_has_content(std::span<const TextSlot> slots) {
  for (const TextSlot& s : slots) {
    if (s.bytes.empty()) continue;
    if (s.bytes.size() < kStandardHead.size() || !as_chars(s.bytes).starts_with(kStandardHead)) return true;
  }
  return false;
}

std::optional<TextVersion> convert_text_slot(const TextSlot& slot, bool html) {
  if (slot.bytes.empty()) return std::nullopt;
  const std::optional<uint8_t> language = slot_language(slot.language);
  if (!language) return std::nullopt;
  const std::string rewritten = rewrite_search_mask_links(slot.bytes);
  TextVersion v;
  if (html) {
    v.text = decode_html(rewritten);
  } else {
    v.text = decode_with_diagrams(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size()), true);
  }
  v.language = *language;
  return v;
}

std::vector<TextVersion> convert_text_slots(std::span<const TextSlot> slots, bool html) {
  std::vector<TextVersion> versions;
  for (const TextSlot& s : slots) {
    std::optional<TextVersion> v = convert_text_slot(s, html);
    if (v) versions.push_back(std::move(*v));
  }
  return versions;
}

std::vector<TextTitle> collect_text_titles(const std::vector<TextTitle>& titles) {
  std::vector<TextTitle> out;
  for (const TextTitle& t : titles) {
    const std::optional<uint8_t> index = title_language(t.language);
    if (!index) continue;
    std::string text = t.title;
    strip_trailing_nuls(text);
    // Tested after the NULs are stripped, so that a title made of NULs alone is dropped too.
    if (text.empty()) continue;
    out.push_back(TextTitle{*index, std::move(text)});
  }
  return out;
}

// After the 24-byte frame header come the payload magic at 24, the payload length at 28, the slot
// count at 32 and the slots from 36. Each check comes before the reads that depend on it.
Result<TextRecord> twocb_text_record(std::span<const uint8_t> frame, const std::vector<TextTitle>& titles) {
  auto fail = [](std::string what) { return Status::input_error("2CBH text: " + what); };
  if (!has_record_magic(frame)) return fail("bad frame magic");
  const uint64_t g = frame.size();
  if (g < 32) return fail("truncated header");
  // Held in 64 bits so that 32 + p cannot wrap for a length near the 32-bit limit.
  const uint64_t p = le32(frame.data() + 28);
  if (32 + p > g) return fail("payload runs past the record");
  if (le32(frame.data() + 24) != kTextPayloadMagic) return fail("bad payload magic");
  if (p < 4) return fail("truncated slot count");
  const uint64_t payload_end = 32 + p;
  const uint32_t count = le32(frame.data() + 32);
  std::vector<TextSlot> slots;
  uint64_t pos = 36;
  // The count is not trusted for reserving memory: each slot needs at least its 8-byte header, so
  // too large a count fails at the payload's end. A first slot of 10 bytes puts the next header at
  // 36 + 8 + 10 = 54.
  for (uint32_t j = 0; j < count; ++j) {
    if (pos + 8 > payload_end) return fail("slot " + std::to_string(j) + " truncated");
    const uint32_t language = le32(frame.data() + pos);
    const uint64_t k = le32(frame.data() + pos + 4);
    if (pos + 8 + k > payload_end) return fail("slot " + std::to_string(j) + " runs past the payload");
    slots.push_back(TextSlot{language, frame.subspan(static_cast<size_t>(pos + 8), static_cast<size_t>(k))});
    pos += 8 + k;
  }
  // A single non-empty slot with id 0, or one without the standard head, makes every slot of the
  // record legacy.
  bool legacy = false;
  for (const TextSlot& s : slots) {
    if (s.language == 0 && !s.bytes.empty()) legacy = true;
  }
  if (!legacy && text_has_content(slots)) legacy = true;

  TextRecord record;
  record.versions = convert_text_slots(slots, !legacy);
  // Nothing removes duplicates; versions of the same language keep their stored order.
  std::stable_sort(record.versions.begin(), record.versions.end(),
                   [](const TextVersion& a, const TextVersion& b) { return a.language < b.language; });
  record.titles = collect_text_titles(titles);
  std::stable_sort(record.titles.begin(), record.titles.end(),
                   [](const TextTitle& a, const TextTitle& b) { return a.language < b.language; });
  record.html = true;
  return record;
}

}  // namespace tavrik::chessbase
