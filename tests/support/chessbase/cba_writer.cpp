/*
 * Builds the annotation bytes in memory, with numbers most significant byte first. The payload
 * functions return bare bytes for a CbaItem; CbaWriter::add puts the item and record heads around
 * them and returns the offset at which the record starts. For a quoted game, the output of
 * quotation_move_bytes goes into CbaQuotation::moves before the payload is built.
 */
#include "support/chessbase/cba_writer.h"

#include "support/chessbase/classic_game_writer.h"

namespace tavrik::test {

namespace {

// Bits above `width` bytes are dropped without notice: 0x010203 with width 2 appends 02 03.
void be(std::vector<uint8_t>& out, uint64_t v, int width) {
  for (int k = width - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void append_text(std::vector<uint8_t>& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

void quotation_string(std::vector<uint8_t>& out, std::string_view text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  append_text(out, text);
  out.push_back(0);
}

// ChessBase numbers squares file by file: a1 = 0, a2 = 1.
int cb_square(std::string_view s) { return (s[0] - 'a') * 8 + (s[1] - '1'); }

}  // namespace

CbaWriter::CbaWriter() : bytes_(26, 0) {}

// A record is a 14-byte head and then the items. The overrides change only the count or length
// written, not the bytes that follow, so a head can disagree with its content.
uint32_t CbaWriter::add(const std::vector<CbaItem>& items, std::optional<uint32_t> entries) {
  const auto offset = static_cast<uint32_t>(bytes_.size());
  bytes_.insert(bytes_.end(), {0, 0, 0, 0x01, 0x00, 0x0E, 0x0E});
  be(bytes_, entries.value_or(static_cast<uint32_t>(items.size() + 1)), 3);
  bytes_.insert(bytes_.end(), 4, 0);
  for (const CbaItem& it : items) {
    be(bytes_, it.move, 3);
    bytes_.push_back(it.type);
    // The 6 is the item's own head: move 3, type 1, length 2. A 10-byte payload is written as 16.
    be(bytes_, it.length.value_or(static_cast<uint16_t>(it.payload.size() + 6)), 2);
    bytes_.insert(bytes_.end(), it.payload.begin(), it.payload.end());
  }
  return offset;
}

std::vector<uint8_t> cba_text_payload(uint8_t language, std::string_view text) {
  std::vector<uint8_t> p{0, language};
  append_text(p, text);
  return p;
}

std::vector<uint8_t> cba_time_control_payload(const std::vector<CbaPeriod>& periods) {
  std::vector<uint8_t> p;
  for (const CbaPeriod& period : periods) {
    be(p, period.base, 4);
    be(p, period.increment, 4);
    be(p, period.moves, 2);
    p.push_back(0);
  }
  return p;
}

std::vector<uint8_t> cba_web_link_payload(std::string_view url, std::string_view label) {
  std::vector<uint8_t> p{0, 0, static_cast<uint8_t>(url.size())};
  append_text(p, url);
  p.push_back(static_cast<uint8_t>(label.size()));
  append_text(p, label);
  return p;
}

std::vector<uint8_t> cba_quotation_payload(const CbaQuotation& q) {
  std::vector<uint8_t> p(6, 0);
  p[5] = q.setup ? 0x40 : 0;
  if (q.setup) {
    for (uint8_t b : *q.setup) p.push_back(b);
  }
  quotation_string(p, q.white);
  quotation_string(p, q.black);
  be(p, q.white_elo, 2);
  be(p, q.black_elo, 2);
  be(p, q.eco, 2);
  quotation_string(p, q.event);
  quotation_string(p, q.site);
  be(p, q.date, 4);
  p.insert(p.end(), 9, 0);
  p.push_back(q.round);
  p.push_back(q.result);
  p.insert(p.end(), 2, 0);
  p.insert(p.end(), q.moves.begin(), q.moves.end());
  // The size counts the whole payload, these two bytes included, so it is filled in after the
  // moves are appended.
  p[0] = static_cast<uint8_t>(p.size() >> 8);
  p[1] = static_cast<uint8_t>(p.size());
  return p;
}

std::vector<uint8_t> quotation_move_bytes(const std::vector<std::string>& moves, bool begin_first) {
  constexpr int kQuotationMode = 12;
  std::vector<uint8_t> out;
  for (size_t k = 0; k < moves.size(); ++k) {
    const std::string& m = moves[k];
    // From square in bits 0-5, target in bits 6-11: e2e4 is 33 | 35 << 6 = 0x08E1, and as the only
    // move 0x48E1.
    uint16_t word = static_cast<uint16_t>(cb_square(m.substr(0, 2)) | cb_square(m.substr(2, 2)) << 6);
    if (m.size() == 5) {
      const size_t promo = std::string_view("qrbn").find(m[4]);
      word |= static_cast<uint16_t>(promo << 12);
    }
    if (k == 0 && begin_first) word |= 0x8000;
    if (k + 1 == moves.size()) word |= 0x4000;
    // One step per move, not per byte: both halves of a word use the same value.
    const auto p = static_cast<uint8_t>(k);
    out.push_back(encode_cbg_byte(kQuotationMode, static_cast<uint8_t>(word >> 8), p));
    out.push_back(encode_cbg_byte(kQuotationMode, static_cast<uint8_t>(word), p));
  }
  return out;
}

}  // namespace tavrik::test
