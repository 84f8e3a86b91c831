/*
 * Derives three row values from raw codes and names, in functions that share no state and do not
 * call each other.
 */
#include "chessbase/convert/row_fields.h"

#include "text/white_space.h"

namespace tavrik::chessbase {

// A status that does not fit the code is ignored: code 1 with kMate stays kDraw.
GameResult chessbase_result(uint8_t code, MoveStatus last_status) {
  switch (code) {
    case 2: return last_status == MoveStatus::kMate ? GameResult::kWhiteMates : GameResult::kWhiteWins;
    case 1: return last_status == MoveStatus::kStalemate ? GameResult::kStalemate : GameResult::kDraw;
    case 0: return last_status == MoveStatus::kMate ? GameResult::kBlackMates : GameResult::kBlackWins;
    case 4: return GameResult::kWhiteWins;
    case 5: return GameResult::kDraw;
    case 6: return GameResult::kBlackWins;
    default: return GameResult::kOther;
  }
}

std::optional<std::string> round_text(uint8_t round, uint8_t subround) {
  // Without a round the subround is dropped too.
  if (round == 0) return std::nullopt;
  std::string out = std::to_string(round);
  if (subround != 0) {
    out.push_back('.');
    out += std::to_string(subround);
  }
  return out;
}

std::string annotator_text(std::string_view name) {
  const std::string_view trimmed = trim_white_space(name);
  std::string out;
  out.reserve(trimmed.size() + 2);
  for (size_t i = 0; i < trimmed.size(); ++i) {
    out.push_back(trimmed[i]);
    // A comma at the end gets no blank, nor does one that white space already follows; "A,,B"
    // becomes "A, , B".
    if (trimmed[i] == ',' && i + 1 < trimmed.size() && white_space_len(trimmed, i + 1) == 0)
      out.push_back(' ');
  }
  return out;
}

}  // namespace tavrik::chessbase
