/*
 * Looks up players, tournaments, annotators, sources and teams by number in their name files.
 * open_entity_file accepts a file by its size and magic word and notes the record layout;
 * EntityFile::payload then finds record n, and the entity functions pick fields out of it at fixed
 * offsets. The field helpers tolerate payloads shorter than the full layout, so such a record
 * loses fields instead of failing. A missing file or record gives an empty result.
 */
#include "chessbase/classic/entity_files.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "chessbase/text_decoding.h"

namespace tavrik::chessbase {

namespace {

uint32_t le_u32(std::span<const uint8_t> b, size_t at) {
  return bytes::le32(b.data() + at);
}

// A fixed text field of `width` bytes at `at`, cut to what the payload holds, ending at
// its first NUL.
std::string text_field(std::span<const uint8_t> payload, size_t at, size_t width) {
  if (at >= payload.size()) return {};
  std::span<const uint8_t> field = payload.subspan(at, std::min(width, payload.size() - at));
  const auto nul = std::find(field.begin(), field.end(), uint8_t{0});
  return decode_cb_text(field.first(static_cast<size_t>(nul - field.begin())));
}

// The byte at `at` when the payload reaches it.
std::optional<uint8_t> byte_field(std::span<const uint8_t> payload, size_t at) {
  if (at >= payload.size()) return std::nullopt;
  return payload[at];
}

std::optional<uint8_t> non_zero(std::optional<uint8_t> v) {
  if (v && *v == 0) return std::nullopt;
  return v;
}

// A packed date (year * 512 + month * 32 + day) when the payload reaches it and it has a year.
std::optional<uint32_t> date_field(std::span<const uint8_t> payload, size_t at) {
  if (payload.size() < at + 4) return std::nullopt;
  const uint32_t v = le_u32(payload, at);
  // Up to 511 the year bits are zero. The value is returned still packed, unlike the dates of the
  // index records.
  if (v <= 511) return std::nullopt;
  return v;
}

// A text field present when the payload reaches past it and its first byte is not NUL.
std::optional<std::string> leading_text(std::span<const uint8_t> payload, size_t at, size_t width) {
  // The whole field must be present here, while text_field alone accepts one that is cut short.
  // The size test also has to come before payload[at] is read.
  if (payload.size() < at + width || payload[at] == 0) return std::nullopt;
  return text_field(payload, at, width);
}

}  // namespace

std::optional<std::span<const uint8_t>> EntityFile::payload(uint32_t n) const {
  if (n >= count) return std::nullopt;
  // 64-bit sums: a huge payload size must not wrap the stride or the bounds test.
  const uint64_t start = kEntityHeaderSize + kEntityRecordLead + uint64_t{n} * stride;
  const uint64_t end = start + payload_size;
  if (end > bytes.size()) return std::nullopt;
  return bytes.subspan(static_cast<size_t>(start), payload_size);
}

std::optional<EntityFile> open_entity_file(std::span<const uint8_t> bytes) {
  // The size test must come first, as the header words are read without bounds checks. A missing
  // file, given as an empty span, also ends here.
  if (bytes.size() < kEntityHeaderSize || le_u32(bytes, 8) != kEntityMagic) return std::nullopt;
  EntityFile f;
  f.bytes = bytes;
  // The count is the header's own claim and is not compared with the file's size; payload tests
  // each record's end instead.
  f.count = le_u32(bytes, 0);
  f.payload_size = le_u32(bytes, 12);
  f.stride = uint64_t{f.payload_size} + kEntityRecordLead;
  return f;
}

std::optional<std::string> entity_player(const std::optional<EntityFile>& file, uint32_t n) {
  if (!file) return std::nullopt;
  const auto p = file->payload(n);
  if (!p) return std::nullopt;
  std::string name = text_field(*p, 0, 30);
  // The second name part fills bytes 30 to 49 and is read only when all of them are there. A
  // 40-byte payload gives the first part alone.
  if (p->size() >= 50) {
    const std::string first = text_field(*p, 30, 20);
    if (!first.empty()) {
      name += ", ";
      name += first;
    }
  }
  return name;
}

std::optional<std::string> entity_annotator(const std::optional<EntityFile>& file, uint32_t n) {
  if (!file) return std::nullopt;
  const auto p = file->payload(n);
  if (!p) return std::nullopt;
  return text_field(*p, 0, 45);
}

TournamentInfo entity_tournament(const std::optional<EntityFile>& file, uint32_t n) {
  TournamentInfo t;
  if (!file) return t;
  const auto p = file->payload(n);
  if (!p) return t;
  t.title = text_field(*p, 0, 40);
  t.place = leading_text(*p, 40, 30);
  t.date = date_field(*p, 70);
  t.kind = byte_field(*p, 74);
  // Only the lowest bit counts; a payload that ends before byte 75 reads as no team event.
  t.team_event = byte_field(*p, 75).value_or(0) & 1;
  // In these bytes 0 stands for not given, whereas kind above keeps a stored 0.
  t.country = non_zero(byte_field(*p, 76));
  t.category = non_zero(byte_field(*p, 78));
  t.rounds = non_zero(byte_field(*p, 80));
  return t;
}

SourceInfo entity_source(const std::optional<EntityFile>& file, uint32_t n) {
  SourceInfo s;
  if (!file) return s;
  const auto p = file->payload(n);
  if (!p) return s;
  std::string title = text_field(*p, 0, 25);
  // An empty title is left absent. Unlike name, the title may come from a payload that ends inside
  // its field.
  if (!title.empty()) s.title = std::move(title);
  s.name = leading_text(*p, 25, 16);
  s.date = date_field(*p, 41);
  s.version_date = date_field(*p, 45);
  s.version = non_zero(byte_field(*p, 49));
  s.quality = non_zero(byte_field(*p, 50));
  return s;
}

TeamInfo entity_team(const std::optional<EntityFile>& file, uint32_t n) {
  TeamInfo t;
  if (!file) return t;
  const auto p = file->payload(n);
  if (!p) return t;
  t.name = leading_text(*p, 0, 45);
  t.country = non_zero(byte_field(*p, 54));
  return t;
}

// Each file is opened on its own, so one that is missing or refused does not affect the others.
EntityFiles::EntityFiles(const EntityMaps& maps)
    : player_(open_entity_file(maps.player)),
      tournament_(open_entity_file(maps.tournament)),
      annotator_(open_entity_file(maps.annotator)),
      source_(open_entity_file(maps.source)),
      team_(open_entity_file(maps.team)) {}

}  // namespace tavrik::chessbase
