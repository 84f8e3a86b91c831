/*
 * Decodes a group of typed binary records into one RichObject. decode_object_group chooses the
 * kind by record type and gives that record's bytes to a decoder; games and web links also search
 * the other records of the group for a label or an address. Strings vary in length, so decoders
 * read them in sequence, each one's `next` giving the offset of the following field. Missing
 * required fields make the result empty, while missing optional ones leave defaults.
 */
#include "richtext/rich_object.h"

#include <algorithm>
#include <limits>

#include "chessbase/game_codes.h"
#include "richtext/blob_strings.h"
#include "text/decimal.h"
#include "text/white_space.h"

namespace tavrik::richtext {

namespace {

using Bytes = std::span<const uint8_t>;

// Diagram mark colour codes 1, 2, 3, 8 are the colours G, Y, R, O; the others mark nothing.
std::optional<uint8_t> mark_colour(uint8_t code) {
  // These numbers index the letter table in colour_letter, so both orders must change together.
  switch (code) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 8: return 3;
    default: return std::nullopt;
  }
}

std::optional<RichObject> decode_diagram(Bytes data) {
  const std::optional<uint16_t> n = le_u16(data, 0);
  // `n` counts the bytes after the length word, and 8 files of 4 bytes need 32. This check covers
  // all reads by `nibble`, whose highest index is 2 + 28 + 3 = 33; extra board bytes are passed
  // over.
  if (!n || *n < 32 || data.size() < size_t{*n} + 2) return std::nullopt;
  // 4 bytes per file, a to h; byte k holds rank 2k + 1 high and rank 2k + 2 low.
  const auto nibble = [&](int file, int rank) {  // rank 0..7
    // For e4, file 4 and rank 3, this is byte 2 + 16 + 1 = 19, and the odd rank takes the low
    // half.
    const uint8_t b = data[2 + file * 4 + rank / 2];
    return static_cast<uint8_t>(rank % 2 == 0 ? b >> 4 : b & 15);
  };
  static constexpr char kLetters[] = " KQNBRP";
  RichObject::BoardDiagram d;
  // FEN runs from rank 8 down and from a to h. `empty` is written out before a piece and at the
  // end of a rank, so a rank without pieces gives "8".
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const uint8_t v = nibble(file, rank);
      const uint8_t piece = v & 7;
      if (piece == 7) return std::nullopt;
      // The black flag without a piece is read as an empty square.
      if (piece == 0) {
        ++empty;
        continue;
      }
      if (empty) d.fen.push_back(static_cast<char>('0' + empty));
      empty = 0;
      const char letter = kLetters[piece];
      // Bit 8 marks black, which FEN writes in lower case: 11 is 8 + 3, hence 'n'.
      d.fen.push_back((v & 8) ? static_cast<char>(letter - 'A' + 'a') : letter);
    }
    if (empty) d.fen.push_back(static_cast<char>('0' + empty));
    if (rank > 0) d.fen.push_back('/');
  }
  const size_t board_end = size_t{*n} + 2;
  // The parts behind the board are optional, and each is read only if enough bytes remain. Offsets
  // from board_end: the size word at 0, 64 square codes from 4 to 67, the arrow count at 68, the
  // arrows from 70.
  const size_t after = data.size() - board_end;
  if (after >= 2) d.large = *le_u16(data, board_end) > 4;
  if (after >= 68) {
    for (uint8_t sq = 0; sq < 64; ++sq) {
      if (const auto c = mark_colour(data[board_end + 4 + sq])) {
        d.squares.push_back({*c, file_major_square_name(sq)});
      }
    }
  }
  if (after >= 70) {
    const uint16_t count = *le_u16(data, board_end + 68);
    // Stops at the count or at the end of the data, so a list cut short keeps its complete arrows.
    // Arrows with an unknown colour or a square above 63 are skipped one by one.
    for (size_t i = 0, at = board_end + 70; i < count && fits(data, at, 3); ++i, at += 3) {
      const auto c = mark_colour(data[at]);
      if (c && data[at + 1] < 64 && data[at + 2] < 64) {
        d.arrows.push_back({*c, file_major_square_name(data[at + 1]), file_major_square_name(data[at + 2])});
      }
    }
  }
  return RichObject{std::move(d)};
}

std::optional<std::string> group_label(std::span<const RichObjectRecord* const> records) {
  for (const RichObjectRecord* r : records) {
    if (r->type_code != 26 || r->data.size() < 2) continue;
    // The label follows a block whose length is in the first two bytes. The first record of this
    // type that can hold a length decides, even if its string cannot be read.
    std::optional<BlobString> s = read_u16_string(r->data, size_t{*le_u16(r->data, 0)} + 2);
    if (!s) return std::nullopt;
    return std::move(s->text);
  }
  return std::nullopt;
}

// year * 512 + month * 32 + day as YYYYMMDD; 0 when the year is too large to be written so.
uint32_t unpack_date(uint32_t packed) {
  // The year part can reach 8388607, and times 10000 that no longer fits 32 bits, hence the 64-bit
  // sum. Example: 1999 * 512 + 12 * 32 + 31 = 1023903 gives 19991231.
  const uint64_t date = uint64_t{packed >> 9} * 10000 + ((packed >> 5) & 15) * 100 + (packed & 31);
  return date > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(date);
}

std::optional<RichObject> decode_game(Bytes data, std::optional<std::string> label) {
  if (data.size() < 8) return std::nullopt;
  // The stored value does not count the first two bytes, and one that points past the data is cut
  // to its size.
  const size_t moves_end = std::min<size_t>(size_t{*be_u16(data, 2)} + 2, data.size());
  const uint16_t kind = *be_u16(data, 4);
  const bool has_setup = (data[7] & 0x40) != 0;
  if (has_setup && data.size() < 36) return std::nullopt;
  // A setup takes 28 bytes from offset 8, which moves the names to 36.
  std::optional<BlobString> white = read_u8_string(data, has_setup ? 36 : 8);
  if (!white) return std::nullopt;
  std::optional<BlobString> black = read_u8_string(data, white->next);
  if (!black) return std::nullopt;
  const std::optional<uint16_t> eco = be_u16(data, black->next + 4);
  if (!eco) return std::nullopt;
  std::optional<BlobString> event = read_u8_string(data, black->next + 6);
  if (!event) return std::nullopt;
  std::optional<BlobString> site = read_u8_string(data, event->next);
  if (!site) return std::nullopt;
  const size_t d = site->next;
  // The fixed tail of 17 bytes holds the date at 0, sub-round at 12, round at 13, result at 14 and
  // ply at 15; this check covers all those reads.
  if (!fits(data, d, 17)) return std::nullopt;
  // Kind 2 keeps only label, setup and moves. The names, event and site still had to be read,
  // because their lengths decide where the moves begin. Moves ending exactly at their start give
  // an empty list.
  if (kind == 2) {
    if (moves_end < d + 17) return std::nullopt;
    RichObject::QuotedGame q;
    q.label = std::move(label);
    if (has_setup) {
      q.setup.emplace();
      std::copy_n(data.begin() + 8, 28, q.setup->begin());
    }
    q.moves.assign(data.begin() + static_cast<std::ptrdiff_t>(d + 17),
                   data.begin() + static_cast<std::ptrdiff_t>(moves_end));
    return RichObject{std::move(q)};
  }
  RichObject::GameReference g;
  g.white = std::move(white->text);
  g.black = std::move(black->text);
  g.event = std::move(event->text);
  g.site = std::move(site->text);
  g.eco = chessbase::format_eco_code(*eco);
  g.date = unpack_date(*be_u32(data, d));
  g.sub_round = data[d + 12];
  g.round = data[d + 13];
  g.result = data[d + 14];
  g.ply = *be_u16(data, d + 15);
  g.label = std::move(label);
  return RichObject{std::move(g)};
}

std::optional<RichObject> decode_picture(Bytes data) {
  const std::optional<BlobString> s = read_u16_string(data, 0);
  if (!s) return std::nullopt;
  // The number is stored as text, possibly with white space around it; anything that does not
  // parse drops the picture.
  const std::optional<uint32_t> n = parse_decimal_u32(trim_white_space(s->text), true);
  if (!n) return std::nullopt;
  return RichObject{RichObject::Picture{*n}};
}

std::optional<RichObject> decode_player(Bytes data) {
  std::optional<BlobString> first = read_u16_string(data, 0);
  if (!first) return std::nullopt;
  std::optional<BlobString> last = read_u16_string(data, first->next);
  if (!last) return std::nullopt;
  return RichObject{RichObject::PlayerLink{std::move(first->text), std::move(last->text)}};
}

std::optional<RichObject> decode_keywords(Bytes data) {
  std::optional<BlobString> text = read_u16_string(data, 0);
  if (!text) return std::nullopt;
  // The bits stand 6 bytes behind the text. Data ending earlier counts as no keywords, and the
  // text is kept.
  const uint16_t bits = fits(data, text->next + 6, 2) ? *be_u16(data, text->next + 6) : 0;
  return RichObject{RichObject::KeywordSearch{std::move(text->text), bits}};
}

std::optional<RichObject> decode_web_link(Bytes data, std::span<const RichObjectRecord* const> records) {
  std::optional<BlobString> text = read_u16_string(data, 0);
  if (!text) return std::nullopt;
  RichObject::WebLink link{std::move(text->text), std::nullopt};
  for (const RichObjectRecord* r : records) {
    if (r->type_code != 16) continue;
    if (std::optional<BlobString> url = read_u16_string(r->data, 0)) link.url = std::move(url->text);
    // Only the first record of type 16 is consulted. If its string cannot be read, `url` stays
    // empty and the link has just its text.
    break;
  }
  return RichObject{std::move(link)};
}

std::optional<RichObject> decode_text_link(Bytes data) {
  std::optional<BlobString> kind = read_u16_string(data, 0);
  if (!kind) return std::nullopt;
  // Has to come before the next line, which moves `kind->text` away.
  std::string name = read_object_name(data, kind->text, kind->next);
  return RichObject{RichObject::TextLink{std::move(kind->text), std::move(name)}};
}

const RichObjectRecord* first_of(std::span<const RichObjectRecord* const> records, uint16_t type) {
  for (const RichObjectRecord* r : records) {
    if (r->type_code == type) return r;
  }
  return nullptr;
}

}  // namespace

std::string file_major_square_name(uint8_t square) {
  // Squares count up each file in turn: 12 is 12 / 8 = 1, file b, and 12 % 8 = 4, rank 5, so "b5".
  return {static_cast<char>('a' + (square / 8) % 8), static_cast<char>('1' + square % 8)};
}

std::optional<RichObject> decode_object_group(std::span<const RichObjectRecord* const> records) {
  // Type `a` wins wherever it stands in the group; `b` is looked for only when there is none.
  const auto either = [&](uint16_t a, uint16_t b) {
    const RichObjectRecord* r = first_of(records, a);
    return r ? r : first_of(records, b);
  };
  // The order of these tests settles what a group with several known types becomes. A decoder that
  // fails ends the search, and later types are not tried in its place.
  if (const RichObjectRecord* r = either(9, 17)) return decode_diagram(r->data);
  if (const RichObjectRecord* r = either(2, 26)) return decode_game(r->data, group_label(records));
  if (const RichObjectRecord* r = first_of(records, 23)) return decode_picture(r->data);
  if (const RichObjectRecord* r = first_of(records, 3)) return decode_player(r->data);
  if (const RichObjectRecord* r = first_of(records, 14)) return decode_keywords(r->data);
  if (const RichObjectRecord* r = first_of(records, 12)) return decode_web_link(r->data, records);
  // For this type and the next, the record's presence is enough and its bytes are not read.
  if (first_of(records, 15)) return RichObject{RichObject::SectionBreak{}};
  if (first_of(records, 4)) return RichObject{RichObject::CrosstableLink{}};
  if (const RichObjectRecord* r = first_of(records, 11)) {
    std::optional<BlobString> text = read_u16_string(r->data, 4);
    if (!text) return std::nullopt;
    return RichObject{RichObject::TournamentLink{std::move(text->text)}};
  }
  if (const RichObjectRecord* r = either(25, 5)) return decode_text_link(r->data);
  return std::nullopt;
}

}  // namespace tavrik::richtext
