// The five name files of a classic ChessBase database (players .cbp, tournaments .cbt,
// annotators .cbc, sources .cbs, teams .cbe), read through ChessbaseNames. The index holds
// only entity numbers; each lookup decodes the fields of one fixed-size record straight
// from the mapped file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "chessbase/source.h"

namespace tavrik::chessbase {

inline constexpr uint32_t kEntityMagic = 1234567890;
inline constexpr size_t kEntityHeaderSize = 32;
// Bytes before each record's payload that nothing reads.
inline constexpr size_t kEntityRecordLead = 9;

// One name file: a 32-byte header (record count, magic, payload size) and the records.
struct EntityFile {
  std::span<const uint8_t> bytes;
  uint32_t count = 0;
  uint32_t payload_size = 0;
  uint64_t stride = 0;  // payload_size + 9, wide enough for any payload size

  // The payload of record n, or nothing when n is out of range or the file cuts it short.
  std::optional<std::span<const uint8_t>> payload(uint32_t n) const;
};

// Nothing for a file shorter than its header or without the magic: such a file counts
// as missing.
std::optional<EntityFile> open_entity_file(std::span<const uint8_t> bytes);

// The mapped name files; an empty span for a missing file.
struct EntityMaps {
  std::span<const uint8_t> player{};
  std::span<const uint8_t> tournament{};
  std::span<const uint8_t> annotator{};
  std::span<const uint8_t> source{};
  std::span<const uint8_t> team{};
};

std::optional<std::string> entity_player(const std::optional<EntityFile>& file, uint32_t n);
std::optional<std::string> entity_annotator(const std::optional<EntityFile>& file, uint32_t n);
TournamentInfo entity_tournament(const std::optional<EntityFile>& file, uint32_t n);
SourceInfo entity_source(const std::optional<EntityFile>& file, uint32_t n);
TeamInfo entity_team(const std::optional<EntityFile>& file, uint32_t n);

// Borrows the maps, which must outlive it.
class EntityFiles final : public ChessbaseNames {
 public:
  explicit EntityFiles(const EntityMaps& maps);

  std::optional<std::string> player(uint32_t n) const override { return entity_player(player_, n); }
  std::optional<std::string> annotator(uint32_t n) const override {
    return entity_annotator(annotator_, n);
  }
  TournamentInfo tournament(uint32_t n) const override { return entity_tournament(tournament_, n); }
  SourceInfo source(uint32_t n) const override { return entity_source(source_, n); }
  TeamInfo team(uint32_t n) const override { return entity_team(team_, n); }

 private:
  std::optional<EntityFile> player_;
  std::optional<EntityFile> tournament_;
  std::optional<EntityFile> annotator_;
  std::optional<EntityFile> source_;
  std::optional<EntityFile> team_;
};

}  // namespace tavrik::chessbase
