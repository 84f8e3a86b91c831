/*
 * Decodes one game's annotation record into the shared annotation model. cba_game_annotations
 * checks the record head, walks the items behind it, has decode_cba_item turn each payload into a
 * typed item, and folds the results under a key derived from the move number. An item that cannot
 * be decoded is stepped over by its length, while one that runs past the file ends the walk and
 * keeps what was folded before it.
 */
#include "chessbase/classic/cba_annotations.h"

#include "base/byte_reader.h"
#include "chessbase/classic/quotation_moves.h"
#include "chessbase/classic/setup_block.h"
#include "chessbase/text_decoding.h"
#include "text/white_space.h"

namespace tavrik::chessbase {

namespace {

constexpr uint8_t kRecordMark[4] = {0x01, 0x00, 0x0E, 0x0E};
constexpr uint32_t kGameStart = 0xFFFFFF;  // move number -1: before the first move

uint32_t be_u24(std::span<const uint8_t> b, size_t at) {
  return bytes::be24(b.data() + at);
}

uint16_t be_u16(std::span<const uint8_t> b, size_t at) {
  return bytes::be16(b.data() + at);
}

int16_t le_i16(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(bytes::le16(b.data() + at));
}

// A packed quotation date (year << 9 | month << 5 | day) as year * 10000 + month * 100 + day.
std::optional<uint32_t> quotation_date(uint32_t v) {
  // The bounds are 1 << 9 and 10000 << 9, so only years 1 to 9999 pass; month and day are not
  // checked. For example 1035953 is 2023 << 9 | 5 << 5 | 17 and gives 20230517.
  if (v < 512 || v >= 5'120'000) return std::nullopt;
  return (v >> 9) * 10000 + ((v >> 5) & 15) * 100 + (v & 31);
}

template <typename T>
std::optional<T> non_zero(T v) {
  if (v == 0) return std::nullopt;
  return v;
}

std::optional<AnnotationItem> web_link(std::span<const uint8_t> p) {
  const size_t d = p[2];
  if (p.size() < d + 3) return std::nullopt;
  AnnotationItem::WebLink link;
  link.url = decode_cb_text(p.subspan(3, d));
  if (link.url.empty()) return std::nullopt;
  const size_t at = 3 + d;
  // The label is optional: when its length byte is absent or promises more than is left, the link
  // is kept without it. Testing at < p.size() first keeps the unsigned subtraction from wrapping.
  if (at < p.size() && p.size() - at - 1 >= p[at]) {
    link.label = decode_cb_text(p.subspan(at + 1, p[at]));
  }
  return AnnotationItem{std::move(link)};
}

std::optional<AnnotationItem> time_control(std::span<const uint8_t> p) {
  constexpr size_t kPeriod = 11;
  AnnotationItem::TimeControl tc;
  // The offset grows only after a full period was seen to fit, so p.size() - at cannot wrap. A
  // shorter tail is ignored: 25 bytes hold two periods and 3 unread bytes.
  for (size_t at = 0; tc.count < tc.periods.size() && p.size() - at >= kPeriod; at += kPeriod) {
    tc.periods[tc.count++] = {read_be_u32(p, at), read_be_u32(p, at + 4), be_u16(p, at + 8)};
  }
  return AnnotationItem{tc};
}

std::optional<AnnotationItem> quotation(std::span<const uint8_t> p) {
  // The payload opens with its own total length, these two bytes included; a mismatch rejects the
  // quotation.
  if (be_u16(p, 0) != p.size()) return std::nullopt;
  std::optional<std::span<const uint8_t>> setup;
  size_t pos = 6;
  if (p[5] & 0x40) {
    if (p.size() < 6 + kSetupBlockSize) return std::nullopt;
    setup = p.subspan(6, kSetupBlockSize);
    pos += kSetupBlockSize;
  }
  GameQuotation q;
  // Each read moves pos to the start of the next field, so the order of the reads must follow the
  // stored order. pos never passes p.size(), which keeps the subtractions below from wrapping.
  auto white = read_quotation_string(p, pos);
  if (!white) return std::nullopt;
  auto black = read_quotation_string(p, pos);
  if (!black) return std::nullopt;
  q.white = normalize_comma_name(*white);
  q.black = normalize_comma_name(*black);
  // Elo and ECO words: an item too short for them is dropped, not read past.
  if (p.size() - pos < 6) return std::nullopt;
  q.white_elo = non_zero(be_u16(p, pos));
  q.black_elo = non_zero(be_u16(p, pos + 2));
  q.eco = non_zero(be_u16(p, pos + 4));
  pos += 6;
  auto event = read_quotation_string(p, pos);
  if (!event) return std::nullopt;
  auto site = read_quotation_string(p, pos);
  if (!site) return std::nullopt;
  q.event = std::move(*event);
  q.site = std::move(*site);
  // Of this fixed block only the date (bytes 0-3), round (byte 13) and result (byte 14) are read;
  // the moves start at byte 17.
  if (p.size() - pos < 17) return std::nullopt;
  q.date = quotation_date(read_be_u32(p, pos));
  q.round = non_zero(p[pos + 13]);
  q.result = p[pos + 14];
  Result<QuotedMoves> moves = quotation_moves(setup, p.subspan(pos + 17));
  if (!moves) return std::nullopt;
  q.moves = std::move(moves->moves);
  q.fen = std::move(moves->fen);
  return AnnotationItem{std::move(q)};
}

}  // namespace

uint32_t read_be_u32(std::span<const uint8_t> b, size_t at) {
  return bytes::be32(b.data() + at);
}

std::optional<std::string> read_quotation_string(std::span<const uint8_t> payload, size_t& pos) {
  if (pos >= payload.size()) return std::nullopt;
  const size_t n = payload[pos];
  // The length byte, the text and the byte after it must all lie inside the payload.
  if (payload.size() - pos < n + 2) return std::nullopt;
  std::string text = decode_cb_text(payload.subspan(pos + 1, n));
  // Steps over the length byte, the text and the trailing byte: with pos 6 and n 5 the next read
  // starts at 13. The failing returns above leave pos unchanged.
  pos += n + 2;
  return text;
}

std::string normalize_comma_name(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::string(trim_white_space(text));
  const std::string_view last = trim_white_space(text.substr(0, comma));
  const std::string_view first = trim_white_space(text.substr(comma + 1));
  // Only the first comma splits the name. "Smith ,John" becomes "Smith, John", ",John" becomes
  // "John", and a lone comma gives an empty string.
  if (!last.empty() && !first.empty()) {
    std::string out(last);
    out += ", ";
    out += first;
    return out;
  }
  return std::string(last.empty() ? first : last);
}

std::optional<AnnotationItem> decode_cba_item(uint8_t type, std::span<const uint8_t> p) {
  using Item = AnnotationItem;
  // The read helpers do no bounds checks, so each case must test the size before any fixed-offset
  // read, including those in web_link, quotation and time_control.
  switch (type) {
    case 2:
    case 130:
      if (p.size() < 2) return std::nullopt;
      return Item{Item::Comment{p.subspan(2), p[1], type == 130}};
    case 3: return Item{Item::Symbols{p}};
    case 4: return Item{Item::ColouredSquares{p}};
    case 5: return Item{Item::ColouredArrows{p}};
    case 7:
      if (p.size() < 3) return std::nullopt;
      return Item{Item::MoveTime{p[0], p[1], p[2]}};
    case 19:
      if (p.size() < 6) return std::nullopt;
      return quotation(p);
    case 20: return Item{Item::PawnStructure{}};
    case 21:
      if (p.size() < 2) return std::nullopt;
      return Item{Item::PiecePath{p[1]}};
    case 22:
    case 23:
      if (p.size() < 4) return std::nullopt;
      return Item{Item::ClockReading{read_be_u32(p, 0), type == 22}};
    case 24:
      if (p.size() < 1) return std::nullopt;
      return Item{Item::CriticalPhase{p[0]}};
    case 28:
      if (p.size() < 4) return std::nullopt;
      return web_link(p);
    case 33:
      if (p.size() < 6) return std::nullopt;
      return Item{Item::Evaluation{le_i16(p, 0), bytes::le16(p.data() + 2),
                                   le_i16(p, 4)}};
    case 34:
      if (p.size() < 4) return std::nullopt;
      return Item{Item::Medals{read_be_u32(p, 0)}};
    case 36:
      if (p.size() < 11) return std::nullopt;
      return time_control(p);
    default:
      return std::nullopt;
  }
}

std::optional<GameAnnotations> cba_game_annotations(std::span<const uint8_t> cba, uint64_t offset) {
  const uint64_t size = cba.size();
  // The test offset > size has to come before size - offset, which would otherwise wrap to a huge
  // value and let the head be taken from outside the file.
  if (offset == 0 || offset > size || size - offset < kCbaRecordHeadSize) return std::nullopt;
  const auto head = cba.subspan(static_cast<size_t>(offset), kCbaRecordHeadSize);
  for (size_t k = 0; k < 4; ++k) {
    if (head[3 + k] != kRecordMark[k]) return std::nullopt;
  }
  const uint32_t entries = be_u24(head, 7);
  if (entries <= 1) return std::nullopt;

  AnnotationFold fold;
  uint64_t pos = offset + kCbaRecordHeadSize;
  // At most entries - 1 items are read, so a stored count of 3 stands for two items.
  for (uint32_t k = 0; k + 1 < entries; ++k) {
    if (size - pos < kCbaItemHeadSize) break;
    const auto item_head = cba.subspan(static_cast<size_t>(pos), kCbaItemHeadSize);
    const uint32_t move = be_u24(item_head, 0);
    const uint8_t type = item_head[3];
    // The length includes the 6-byte item head: 10 leaves a 4-byte payload, while 3 is raised to 6
    // below and leaves an empty one.
    const uint16_t length = be_u16(item_head, 4);
    // A length below the head still moves on by the head: never re-read the same item.
    const uint64_t advance = length < kCbaItemHeadSize ? kCbaItemHeadSize : length;
    if (size - pos < advance) break;
    const auto payload =
        cba.subspan(static_cast<size_t>(pos + kCbaItemHeadSize), static_cast<size_t>(advance - kCbaItemHeadSize));
    // For the key, the shift by 8 moves the sign bit of the 24-bit number to bit 31, and dividing
    // by 256 is exact because the low byte is then zero. Move 0 gets key 1.
    if (auto item = decode_cba_item(type, payload)) {
      // Signed 24-bit move number + 1: -1 is the start of the game, key 0.
      const AnnotationKey key = move == kGameStart ? 0 : static_cast<AnnotationKey>(
          static_cast<int32_t>(move << 8) / 256 + 1);
      fold_annotation_item(fold, key, *item);
    }
    pos += advance;
  }
  return finish_annotations(std::move(fold));
}

}  // namespace tavrik::chessbase
