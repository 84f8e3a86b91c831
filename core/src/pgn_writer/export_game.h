// A game as the export reads it back from the native database, with its annotations, and
// the outcome of formatting it. The PGN writer reads these; nothing else writes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/move_code.h"

namespace tavrik {

// The annotations of one node: a move, a null move, or the closing node of a line.
struct ExportAnnotation {
  std::vector<uint8_t> nags;
  std::optional<std::string> comment;
  std::optional<std::string> starting_comment;
};

// Annotations of one game keyed by move id. Kept as a vector sorted by id: the writer looks
// ids up in increasing order and most games hold few entries.
class ExportAnnotations {
 public:
  using Entry = std::pair<int32_t, ExportAnnotation>;

  ExportAnnotations() = default;
  // Takes entries in the order they were read; of two entries with one id the later wins.
  explicit ExportAnnotations(std::vector<Entry> entries) : entries_(std::move(entries)) {
    const auto not_increasing = [](const Entry& a, const Entry& b) { return a.first >= b.first; };
    if (std::adjacent_find(entries_.begin(), entries_.end(), not_increasing) == entries_.end()) return;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i + 1 < entries_.size() && entries_[i + 1].first == entries_[i].first) continue;
      if (out != i) entries_[out] = std::move(entries_[i]);
      ++out;
    }
    entries_.resize(out);
  }

  const ExportAnnotation* find(int32_t move_id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), move_id,
                               [](const Entry& e, int32_t id) { return e.first < id; });
    return it != entries_.end() && it->first == move_id ? &it->second : nullptr;
  }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

struct ExportGame {
  int32_t game_id = 0;
  std::optional<std::string> event, site, round, white, black, annotator, time_control, eco;
  std::optional<uint32_t> date;  // YYYYMMDD
  GameResult result = GameResult::kAbsent;
  std::optional<uint16_t> white_elo, black_elo;
  std::optional<std::vector<std::string>> tags;  // import labels; never written to PGN
  std::vector<MoveCode> moves;
  std::optional<std::string> starting_fen;
  std::optional<std::vector<std::pair<std::string, std::string>>> headers;
  ExportAnnotations annotations;
};

// The PGN text of one game, or why it could not be written.
struct FormattedGame {
  bool skipped = false;
  std::string text;  // the PGN text, or the skip reason when skipped
};

}  // namespace tavrik
