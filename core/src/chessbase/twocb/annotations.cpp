/*
 * Walks one framed annotation record: groups of a move index, an item count and that many typed
 * items, up to a terminator in place of an index. read_item decodes each body through a bounded
 * Cursor, and the results are folded under the move index plus one. Failure is sticky in the
 * Cursor, so a reader can run through a body and test once at the end. The first malformed item
 * ends the walk, because the start of the next one can then no longer be found. What was folded
 * before it is still finished and returned, with a warning.
 */
#include "chessbase/twocb/annotations.h"

#include <cstdio>

#include "chessbase/text_decoding.h"
#include "chessbase/twocb/index_file.h"
#include "base/byte_reader.h"
#include "chessbase/twocb/record_frame.h"
#include "text/white_space.h"

namespace tavrik::chessbase {

using namespace bytes;

namespace {

// Stands where a group's move index would, so it is tested before a count is read.
constexpr int32_t kEndOfRecord = 0x7FFFFFFF;

// A number without a case gives 0; the comment that carries it is still yielded.
uint8_t language_byte(uint16_t number) {
  switch (number) {
    case 0: return '*';
    case 1: return '5';
    case 2: return '1';
    case 3: return '+';
    case 4: return 'F';
    case 5: return 'g';
    case 6: return 'u';
    case 12: return 't';
    case 18: return '7';
    default: return 0;
  }
}

// A bounded cursor over one frame; every read is checked against the frame's end, and a
// failed check leaves the cursor failed.
class Cursor {
 public:
  // `pos` must not exceed the frame size: has() subtracts it from the size, and the unsigned
  // result would wrap.
  Cursor(std::span<const uint8_t> frame, size_t pos) : f_(frame), pos_(pos) {}
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  // Compares with what is left instead of adding n to pos_, so a huge length from the file cannot
  // overflow the sum.
  bool has(uint64_t n) const { return ok_ && n <= f_.size() - pos_; }
  bool skip(uint64_t n) {
    if (!has(n)) return ok_ = false;
    pos_ += static_cast<size_t>(n);
    return true;
  }
  // Once the cursor has failed, this and the other reads give 0 or an empty span and do not move.
  uint8_t u8() {
    if (!has(1)) return fail();
    return f_[pos_++];
  }
  uint16_t u16() {
    if (!has(2)) return fail();
    const uint16_t v = le16(f_.data() + pos_);
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    if (!has(4)) return fail();
    const uint32_t v = le32(f_.data() + pos_);
    pos_ += 4;
    return v;
  }
  std::span<const uint8_t> bytes(uint64_t n) {
    if (!has(n)) {
      fail();
      return {};
    }
    const std::span<const uint8_t> s = f_.subspan(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  // A length-byte string: decoded when `decode`, otherwise only passed over.
  std::string length_byte_string(bool decode) {
    // The length counts one byte behind the text, which is not decoded: length 5 means four bytes
    // of text and one dropped. Length 0 has no such byte and must return before c - 1 is formed.
    const uint8_t c = u8();
    if (!ok_ || c == 0) return {};
    const std::span<const uint8_t> s = bytes(c);
    if (!ok_ || !decode) return {};
    return decode_cb_text(s.first(c - 1));
  }
  // Not checked: the caller must first have seen has() succeed for at + 1 bytes.
  uint8_t peek(size_t at) const { return f_[pos_ + at]; }

 private:
  uint8_t fail() {
    ok_ = false;
    return 0;
  }
  std::span<const uint8_t> f_;
  size_t pos_;
  bool ok_ = true;
};

// A u16 count and that many (u16, u32 length, bytes) entries of a type-9 body.
void skip_list(Cursor& c) {
  const uint16_t count = c.u16();
  for (uint32_t i = 0; i < count && c.ok(); ++i) {
    c.skip(2);
    const uint32_t k = c.u32();
    c.skip(k);
  }
}

// The body carries no total length, so it has to be walked to find its end. Four lists are
// followed by counted blocks: 4 bytes and one list each in variant 1, 1 byte and two lists each in
// variant 2. Any other variant makes the item malformed, since its size cannot be worked out.
bool skip_type9(Cursor& c) {
  c.skip(2);
  const uint32_t variant = c.u32();
  c.skip(6);
  if (!c.ok() || (variant != 1 && variant != 2)) return false;
  for (int i = 0; i < 4; ++i) skip_list(c);
  const uint8_t blocks = c.u8();
  for (uint32_t b = 0; b < blocks && c.ok(); ++b) {
    if (variant == 1) {
      c.skip(4);
      skip_list(c);
    } else {
      c.skip(1);
      skip_list(c);
      skip_list(c);
    }
  }
  return c.ok();
}

// Reads the fields in file order. The skips and the strings that are not decoded keep the cursor
// in step, so none can be left out or moved. A body cut short gives nothing.
std::optional<GameQuotation> read_quotation(Cursor& c) {
  GameQuotation q;
  c.skip(10);
  const std::string white_last = c.length_byte_string(true);
  const std::string white_first = c.length_byte_string(true);
  const std::string black_last = c.length_byte_string(true);
  const std::string black_first = c.length_byte_string(true);
  q.site = c.length_byte_string(true);
  q.event = c.length_byte_string(true);
  const uint32_t date = c.u32();
  c.skip(8);
  c.length_byte_string(false);
  c.length_byte_string(false);
  c.skip(10);
  c.length_byte_string(false);
  const uint16_t white_elo = c.u16();
  const uint16_t black_elo = c.u16();
  const uint16_t eco = c.u16();
  const uint8_t result = c.u8();
  c.skip(8);
  const uint8_t round = c.u8();
  c.skip(13);
  c.length_byte_string(false);
  c.skip(5);
  c.length_byte_string(false);
  c.skip(18);
  // A block led by its own length. If the length cannot be read it comes back as 0, and the skip
  // fails too.
  c.skip(c.u32());
  c.skip(5);
  c.skip(c.u32());
  // Byte 26 of the next 29 says whether 75 more follow; read only once all 29 are there.
  if (!c.has(29)) return std::nullopt;
  // Peeking leaves the cursor in front of the block, so the skip covers it whole: 29 + 75 = 104
  // bytes when the byte is zero.
  const bool long_block = c.peek(26) == 0;
  c.skip(long_block ? 104 : 29);
  // Held in 64 bits so that moves * 5 cannot wrap to a small length that would pass the bounds
  // check.
  const uint64_t moves = c.u32();
  const std::span<const uint8_t> entries = c.bytes(moves * 5);
  c.skip(4);
  // Failures of the reads above surface here, before their zeros and empty strings are used.
  if (!c.ok()) return std::nullopt;
  q.white = join_with_comma(white_last, white_first);
  q.black = join_with_comma(black_last, black_first);
  q.date = twocb_packed_date(date);
  // A zero rating, code or round leaves its field at the default.
  if (white_elo != 0) q.white_elo = white_elo;
  if (black_elo != 0) q.black_elo = black_elo;
  if (eco != 0) q.eco = eco;
  if (round != 0) q.round = round;
  q.result = result;
  // Entries are 5 bytes long, and the first two hold the move.
  q.moves = coordinate_moves(entries, 5);
  return q;
}

// `ok` without `item` means the body was passed over and the walk can go on; `ok` false ends the
// record.
struct ItemOutcome {
  bool ok = false;                     // the item was well formed
  std::optional<AnnotationItem> item;  // what it yields, when anything
};

// Reads the item at the cursor (its type already read) and moves past its body.
ItemOutcome read_item(Cursor& c, uint16_t type) {
  ItemOutcome out;
  // The value is built before this test, so one made from failed reads is thrown away here and the
  // item counts as malformed.
  auto yield = [&](AnnotationItem::Value v) {
    if (!c.ok()) return;
    out.ok = true;
    out.item = AnnotationItem{std::move(v)};
  };
  auto nothing = [&] { out.ok = c.ok(); };
  switch (type) {
    case 2:
    case 130: {
      c.skip(2);
      const uint16_t language = c.u16();
      const std::span<const uint8_t> text = c.bytes(c.u32());
      yield(AnnotationItem::Comment{text, language_byte(language), type == 130});
      break;
    }
    case 3:
      yield(AnnotationItem::Symbols{c.bytes(3)});
      break;
    case 4:
      yield(AnnotationItem::ColouredSquares{c.bytes(c.u32())});
      break;
    case 5:
      yield(AnnotationItem::ColouredArrows{c.bytes(c.u32())});
      break;
    case 7: {
      c.skip(1);
      // Stored seconds first. Declarators are evaluated left to right, so their order must follow
      // the bytes.
      const uint8_t seconds = c.u8(), minutes = c.u8(), hours = c.u8();
      yield(AnnotationItem::MoveTime{hours, minutes, seconds});
      break;
    }
    case 8:
    case 35:
    case 37:
      c.skip(4);
      nothing();
      break;
    case 9:
      out.ok = skip_type9(c);
      break;
    case 19: {
      std::optional<GameQuotation> q = read_quotation(c);
      // Without a quotation `ok` stays false, and the caller reports the item as malformed.
      if (q) yield(std::move(*q));
      break;
    }
    case 20:
      c.skip(1);
      yield(AnnotationItem::PawnStructure{});
      break;
    case 21: {
      const std::span<const uint8_t> data = c.bytes(c.u32());
      // Fewer than two bytes are accepted but yield no value. A failed read gives an empty span as
      // well, and nothing() then reports the failure.
      if (data.size() >= 2) {
        yield(AnnotationItem::PiecePath{data[1]});
      } else {
        nothing();
      }
      break;
    }
    case 22:
    case 23:
      yield(AnnotationItem::ClockReading{c.u32(), type == 22});
      break;
    case 24:
      yield(AnnotationItem::CriticalPhase{c.u8()});
      break;
    case 28: {
      c.skip(1);
      const std::span<const uint8_t> url = c.bytes(c.u32());
      const std::span<const uint8_t> label = c.bytes(c.u32());
      if (!c.ok()) break;
      std::string url_text = decode_cb_text(url);
      // A link with an empty address is dropped, but its bytes have been consumed, so the next
      // item is still found.
      if (url_text.empty()) {
        nothing();
      } else {
        yield(AnnotationItem::WebLink{std::move(url_text), decode_cb_text(label)});
      }
      break;
    }
    case 32:
      c.skip(4);
      c.skip(c.u32());
      nothing();
      break;
    case 33: {
      // Two's complement: 0xFFCE reads as -50.
      const int16_t value = static_cast<int16_t>(c.u16());
      const uint16_t kind = c.u16();
      const int16_t depth = static_cast<int16_t>(c.u16());
      yield(AnnotationItem::Evaluation{value, kind, depth});
      break;
    }
    case 34:
      yield(AnnotationItem::Medals{c.u32()});
      break;
    case 36: {
      c.skip(1);
      AnnotationItem::TimeControl tc;
      for (AnnotationItem::TimeControlPeriod& p : tc.periods) {
        p.base_hundredths = c.u32();
        p.increment_hundredths = c.u32();
        p.moves = c.u16();
        c.skip(1);
      }
      tc.count = 3;
      c.skip(4);
      yield(tc);
      break;
    }
    case 38:
      c.skip(1);
      c.skip(c.u32());
      nothing();
      break;
    default:
      // The body length of an unlisted type cannot be told, so `ok` stays false.
      break;
  }
  return out;
}

std::string item_error(uint16_t type) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "item type 0x%04x is unknown or malformed", type);
  return buf;
}

}  // namespace

std::optional<LengthByteString> read_length_byte_string(std::span<const uint8_t> bytes, size_t pos) {
  // Clamped because the Cursor needs a position within the span; the true position is tested next.
  // One equal to the size fails on the length byte.
  Cursor c(bytes, pos <= bytes.size() ? pos : bytes.size());
  if (pos > bytes.size()) return std::nullopt;
  std::string text = c.length_byte_string(true);
  if (!c.ok()) return std::nullopt;
  return LengthByteString{std::move(text), c.pos()};
}

std::vector<std::string> coordinate_moves(std::span<const uint8_t> bytes, size_t entry_size) {
  std::vector<std::string> moves;
  // Guards the division below and the read of each entry's second byte.
  if (entry_size < 2) return moves;
  moves.reserve(bytes.size() / entry_size);
  for (size_t i = 0; i + entry_size <= bytes.size(); i += entry_size) {
    // The low three bits are the rank and the next three the file: 0x21, 0x23 gives e2e4.
    const uint8_t f = bytes[i], t = bytes[i + 1];
    std::string m{static_cast<char>('a' + ((f >> 3) & 7)), static_cast<char>('1' + (f & 7)),
                  static_cast<char>('a' + ((t >> 3) & 7)), static_cast<char>('1' + (t & 7))};
    // Bit 0x40 of the first byte marks a promotion, and the top two bits of the second pick the
    // piece: 0x66, 0x27 is e7e8q and 0x66, 0x67 is e7e8n.
    if (f & 0x40) m += "qnbr"[t >> 6];
    moves.push_back(std::move(m));
  }
  return moves;
}

std::string join_with_comma(std::string_view a, std::string_view b) {
  a = trim_white_space(a);
  b = trim_white_space(b);
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  out += ',';
  out += b;
  return out;
}

TwoCbAnnotationRead twocb_game_annotations(std::span<const uint8_t> frame) {
  TwoCbAnnotationRead read;
  // The groups start at byte 26, so a shorter frame leaves the Cursor no valid position.
  if (!has_record_magic(frame) || frame.size() < 26) return read;
  AnnotationFold fold;
  std::optional<std::string> error;
  Cursor c(frame, 26);
  const char* truncated = "truncated before the terminator";
  for (;;) {
    // The terminator is 4 bytes and may be the last of the frame, so the count's own 4 bytes are
    // tested only after it is ruled out.
    if (!c.has(4)) {
      error = truncated;
      break;
    }
    const int32_t m = static_cast<int32_t>(c.u32());
    if (m == kEndOfRecord) break;
    if (!c.has(4)) {
      error = truncated;
      break;
    }
    const uint32_t n = c.u32();
    // A move index below -1 names no move: its items are read but fold nowhere.
    const bool foldable = m >= -1;
    // Index -1 becomes key 0 and index 0 becomes key 1, which is the key flatten() in the game
    // stream decoder gives the first move.
    const AnnotationKey key = static_cast<AnnotationKey>(static_cast<int64_t>(m) + 1);
    // However large n is, each item takes at least the 2 bytes of its type, so the frame's size
    // bounds the loop.
    for (uint32_t i = 0; i < n && !error; ++i) {
      if (!c.has(2)) {
        error = truncated;
        break;
      }
      const uint16_t type = c.u16();
      const ItemOutcome item = read_item(c, type);
      if (!item.ok) {
        error = item_error(type);
        break;
      }
      if (item.item && foldable) fold_annotation_item(fold, key, *item.item);
    }
    if (error) break;
  }
  read.annotations = finish_annotations(std::move(fold));
  if (error) read.warning = "warning: 2cba record: " + *error + "; rest of the record skipped";
  return read;
}

TwoCbAnnotationRead twocb_read_annotations(std::span<const uint8_t> file, uint64_t offset) {
  const Result<std::span<const uint8_t>> frame = read_framed_record(file, offset);
  if (!frame) return {};
  return twocb_game_annotations(*frame);
}

}  // namespace tavrik::chessbase
