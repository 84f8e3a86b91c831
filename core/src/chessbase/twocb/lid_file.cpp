/*
 * Looks up names and event details in a mapped file whose header is big-endian and whose records
 * are little-endian. The constructor turns the table descriptors into offsets within a row, a row
 * being one record of each table in turn. Every lookup then goes through record(), which bounds
 * the bytes, and a parser that checks each length before using it. Record views point into the
 * mapped file, while decoded texts are new strings. Missing or cut data gives absent fields, not
 * an error.
 */
#include "chessbase/twocb/lid_file.h"

#include <string_view>

#include "base/byte_reader.h"
#include "chessbase/text_decoding.h"
#include "text/utf8.h"

namespace tavrik::chessbase {

using namespace bytes;

namespace {

// Two length-prefixed strings after the marker, as persons, tournaments and sources
// hold them; every bound in 64 bits.
struct TwoStrings {
  std::span<const uint8_t> first;
  std::span<const uint8_t> second;
  std::span<const uint8_t> tail;
};

// Layout: 4-byte marker, length, first string, length, second string, tail. Each length is checked
// before the bytes behind it are read. With 30 bytes and lengths 5 and 3, the strings start at 8
// and 17 and the tail is the 10 bytes from 20.
std::optional<TwoStrings> two_strings(std::span<const uint8_t> r) {
  const uint64_t a = r.size();
  if (a < 8) return std::nullopt;
  const uint64_t l1 = le32(r.data() + 4);
  if (a < l1 + 12) return std::nullopt;
  const uint64_t l2 = le32(r.data() + 8 + l1);
  if (a < l1 + l2 + 12) return std::nullopt;
  return TwoStrings{r.subspan(8, l1), r.subspan(12 + l1, l2), r.subspan(12 + l1 + l2)};
}

std::optional<std::string> text_unless_empty(std::span<const uint8_t> s) {
  if (s.empty()) return std::nullopt;
  return decode_lid_string(s);
}

// A value up to 511 has no bit set from bit 9 upwards, where twocb_packed_date finds the year.
// Other values are returned still packed.
std::optional<uint32_t> date_above_511(const uint8_t* p) {
  const uint32_t v = le32(p);
  if (v <= 511) return std::nullopt;
  return v;
}

std::optional<uint8_t> nonzero(uint8_t v) {
  if (v == 0) return std::nullopt;
  return v;
}

}  // namespace

std::string decode_lid_string(std::span<const uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return map_private_use_glyphs(utf8_lossy(raw), CbTextOptions{.piece_letters = true, .running_text = false});
}

LidFile::LidFile(std::span<const uint8_t> bytes) : bytes_(bytes) {
  const uint64_t n = bytes.size();
  if (n < 8) return;
  const uint64_t count = be32(bytes.data() + 4);
  // The size check covers all the descriptors, so the loop below can read them unchecked.
  // Returning here leaves usable_ false, which makes record() refuse every number.
  if (count < 6 || n < 8 + 20 * count) return;
  data_start_ = be32(bytes.data());
  uint64_t offset = 0;
  for (uint64_t t = 0; t < count; ++t) {
    const uint8_t* d = bytes.data() + 8 + 20 * t;
    const uint32_t size = be32(d);
    // Tables past the sixth are not kept, but their size still counts towards the row length;
    // without it every row after the first would be misplaced.
    if (t < tables_.size()) tables_[t] = Table{size, be32(d + 8), offset};
    offset += size;  // at most 2^32 tables of below 2^32 bytes: no wrap
  }
  // Example: if the first tables have record sizes 100, 50 and 30, table 2 lies 150 bytes into a
  // row, and its record 3 starts at data_start_ + 3 * stride_ + 150.
  stride_ = offset;
  usable_ = true;
}

std::optional<std::span<const uint8_t>> LidFile::record(uint32_t table, uint32_t n) const {
  if (!usable_ || table >= tables_.size()) return std::nullopt;
  const Table& t = tables_[table];
  if (n >= t.record_count) return std::nullopt;
  uint64_t start = 0;
  // Row length and data start come from the file, so the sum may exceed 64 bits; a wrapped start
  // could pass the bound check below and point at the wrong record.
  if (__builtin_mul_overflow(static_cast<uint64_t>(n), stride_, &start) ||
      __builtin_add_overflow(start, data_start_, &start) || __builtin_add_overflow(start, t.offset, &start)) {
    return std::nullopt;
  }
  // This must precede the subtraction, which would wrap for a start past the end. A start exactly
  // at the end leaves 0 bytes and fails the marker check.
  if (start > bytes_.size()) return std::nullopt;
  const uint64_t left = bytes_.size() - start;
  const uint64_t a = left < t.record_size ? left : t.record_size;
  if (a < 4) return std::nullopt;
  const std::span<const uint8_t> r = bytes_.subspan(static_cast<size_t>(start), static_cast<size_t>(a));
  if (le32(r.data()) == 0) return std::nullopt;
  return r;
}

std::optional<std::string> LidFile::person_name(uint32_t n) const {
  const auto r = record(kPersons, n);
  if (!r) return std::nullopt;
  const auto s = two_strings(*r);
  if (!s) return std::nullopt;
  std::string name = decode_lid_string(s->first);
  const std::string first = decode_lid_string(s->second);
  if (!first.empty()) {
    name += ", ";
    name += first;
  }
  return name;
}

// A record with two empty strings gives an empty name here, whereas annotator() reports it as
// absent.
std::optional<std::string> LidFile::player(uint32_t n) const { return person_name(n); }

std::optional<std::string> LidFile::annotator(uint32_t n) const {
  std::optional<std::string> name = person_name(n);
  if (name && name->empty()) return std::nullopt;
  return name;
}

TournamentInfo LidFile::tournament(uint32_t n) const {
  TournamentInfo info;
  const auto r = record(kTournaments, n);
  if (!r) return info;
  const auto s = two_strings(*r);
  if (!s) return info;
  info.place = text_unless_empty(s->first);
  info.title = decode_lid_string(s->second);
  const std::span<const uint8_t> tail = s->tail;
  const size_t len = tail.size();
  // Each tail field has its own length check, so a short record keeps the fields it has and leaves
  // the later ones at their defaults.
  if (len >= 4) info.date = date_above_511(tail.data());
  if (len >= 5) info.kind = tail[4];
  if (len >= 6) info.team_event = (tail[5] & 1) != 0;
  if (len >= 7) info.rounds = nonzero(tail[6]);
  if (len >= 9) info.country = nonzero(tail[8]);
  if (len >= 11) info.category = nonzero(tail[10]);
  return info;
}

SourceInfo LidFile::source(uint32_t n) const {
  SourceInfo info;
  const auto r = record(kSources, n);
  if (!r) return info;
  const auto s = two_strings(*r);
  if (!s) return info;
  info.title = text_unless_empty(s->first);
  info.name = text_unless_empty(s->second);
  const std::span<const uint8_t> tail = s->tail;
  const size_t len = tail.size();
  if (len >= 4) info.date = date_above_511(tail.data());
  if (len >= 8) info.version_date = date_above_511(tail.data() + 4);
  if (len >= 9) info.version = nonzero(tail[8]);
  if (len >= 11) info.quality = nonzero(tail[10]);
  return info;
}

TeamInfo LidFile::team(uint32_t n) const {
  TeamInfo info;
  const auto r = record(kTeams, n);
  if (!r) return info;
  const uint64_t a = r->size();
  if (a < 8) return info;
  const uint64_t l1 = le32(r->data() + 4);
  // A team has one string and no second length, so two_strings does not fit. With a name of 5
  // bytes the country is byte 17, and the record needs at least 18 bytes.
  if (a < l1 + 8) return info;
  info.name = text_unless_empty(r->subspan(8, static_cast<size_t>(l1)));
  if (a - (l1 + 8) >= 5) info.country = nonzero((*r)[static_cast<size_t>(12 + l1)]);
  return info;
}

std::vector<TextTitle> LidFile::text_titles(uint32_t n) const {
  std::vector<TextTitle> titles;
  const auto r = record(kTitles, n);
  if (!r) return titles;
  const uint64_t a = r->size();
  if (a < 8) return titles;
  uint32_t c = le32(r->data() + 4);
  uint64_t pos = 8;
  // The stored count is not trusted alone: the loop also ends when no whole entry header is left,
  // and titles read before a cut entry are kept. An entry with 5 text bytes moves pos from 8 to
  // 21.
  while (c > 0 && pos + 8 <= a) {
    const uint32_t language = le32(r->data() + pos);
    const uint64_t m = le32(r->data() + pos + 4);
    if (pos + 8 + m > a) break;
    if (m > 0) titles.push_back(TextTitle{language, decode_lid_string(r->subspan(pos + 8, m))});
    pos += 8 + m;
    --c;
  }
  return titles;
}

}  // namespace tavrik::chessbase
