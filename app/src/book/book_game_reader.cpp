#include "book/book_game_reader.h"

#include "book_input/book_input.h"

namespace tavrik {
namespace {

// Whether a tag line names a tag the filter reads; others need not be parsed at all.
bool names_filter_tag(std::string_view line) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos || space < 1) return false;
  const std::string_view name = line.substr(1, space - 1);
  return name == "Event" || name == "WhiteElo" || name == "BlackElo" || name == "TimeControl" || name == "FEN";
}

}  // namespace

void BookGameReader::add(LineKind kind, std::string_view line) {
  switch (kind) {
    case LineKind::kEscape:
    case LineKind::kBlank:
      break;
    case LineKind::kTag:
      if (names_filter_tag(line) && parse_tag_line(line, scratch_)) tags_.note(scratch_.name, scratch_.value);
      break;
    case LineKind::kMovetext:
      if (!verdict_known_) {
        game_.accepted = tags_.passes(min_elo_, min_base_);
        verdict_known_ = true;
      }
      // Past 1 GiB a game's movetext is not kept growing: the counted plies lie at its start.
      if (game_.accepted && game_.movetext.size() + line.size() < BookInput::kMaxRecordBytes) {
        if (movetext_added_) game_.movetext.push_back('\n');
        game_.movetext.append(line);
      }
      movetext_added_ = true;
      break;
  }
}

}  // namespace tavrik
