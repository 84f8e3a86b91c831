#include "native/eco_assignment.h"

#include <algorithm>

#include "chess/board.h"
#include "game/main_line.h"
#include "game/move_code.h"
#include "polyglot/polyglot.h"

namespace tavrik {

namespace {

// Positions missing from the book, in a row, after which the walk gives up.
constexpr int kMissLimit = 15;

void replace_code(GameRow& row, std::optional<std::string> code) {
  if (row.eco && (!code || *code != *row.eco)) {
    auto& headers = row.headers ? *row.headers : row.headers.emplace();
    const bool has_original =
        std::any_of(headers.begin(), headers.end(),
                    [](const auto& pair) { return pair.first == "OriginalECO"; });
    if (!has_original) headers.emplace_back("OriginalECO", std::move(*row.eco));
  }
  row.eco = std::move(code);
}

}  // namespace

std::optional<std::string> find_eco_code(const EcoIndex& book,
                                         const std::vector<MoveCode>& move_tree) {
  // MainLine skips variations, passes null moves without handing them out (so the position
  // after a pass is not looked up) and ends at a pass in check or a code that does not
  // decode.
  chess::Board board = chess::Board::startpos();
  MainLine line(move_tree, board);
  const std::string* found = nullptr;
  int misses = 0;
  while (line.next()) {
    const auto it = book.find(polyglot_key(board));
    if (it != book.end()) {
      found = &it->second;
      misses = 0;
    } else if (++misses == kMissLimit) {
      break;
    }
  }
  if (found == nullptr) return std::nullopt;
  return *found;
}

void assign_eco(EcoMode mode, const std::optional<EcoIndex>& book, std::vector<GameRow>& rows) {
  if (mode == EcoMode::kSkip) {
    for (GameRow& row : rows) row.eco.reset();
    return;
  }
  if (mode == EcoMode::kKeep || !book) return;
  const bool fill = mode == EcoMode::kFill;
  for (GameRow& row : rows) {
    if (row.starting_fen) continue;
    if (fill) {
      if (!row.eco) row.eco = find_eco_code(*book, row.move_tree);
    } else {
      replace_code(row, find_eco_code(*book, row.move_tree));
    }
  }
}

}  // namespace tavrik
