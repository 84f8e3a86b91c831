/*
 * Words the description of a game and packs damage reports into Issue records. The describe_game
 * overload that takes a header looks up the names and hands them to the one that writes the text.
 * The record builders take a ready description and only fill in fields, so it is the caller who
 * decides when a record is due.
 */
#include "chessbase/convert/game_issues.h"

namespace tavrik::chessbase {

namespace {

// Writes the last two decimal digits with a leading zero: 7 gives "07".
void append_two_digits(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string describe_game(const ChessbaseNames& names, const CbGameHeader& header) {
  const std::optional<std::string> white = names.player(header.white);
  const std::optional<std::string> black = names.player(header.black);
  const TournamentInfo tournament = names.tournament(header.tournament);
  // The temporaries made by value_or last until the call returns, so the views passed to the
  // overload stay valid.
  return describe_game(white.value_or(""), black.value_or(""), tournament.title.value_or(""),
                       header.date);
}

std::string describe_game(std::string_view white, std::string_view black, std::string_view event,
                          std::optional<uint32_t> date) {
  std::string out;
  // The fixed 20 covers the punctuation (7) and a date such as ", 1999.04.07" (12).
  out.reserve(white.size() + black.size() + event.size() + 20);
  out += white;
  out += " vs ";
  out += black;
  out += " (";
  out += event;
  if (date) {
    out += ", ";
    // 19990407 splits into 1999, 4 and 7; an unknown month or day is stored as 0 and shows as
    // "00".
    out += std::to_string(*date / 10000);
    out.push_back('.');
    append_two_digits(out, *date / 100 % 100);
    out.push_back('.');
    append_two_digits(out, *date % 100);
  }
  out.push_back(')');
  return out;
}

Issue decode_issue_record(uint64_t game_number, uint32_t offset, std::string_view description,
                          const DecodeIssue& issue) {
  Issue out;
  // The position within the move data goes into the message only; the offset field takes the
  // caller's value unchanged.
  out.message = "at blob byte " + std::to_string(issue.position);
  out.desc = description;
  out.issue_class = decode_issue_kind_name(issue.kind);
  out.action = "truncated";
  out.game = game_number;
  out.detail = issue.value;
  out.ply = issue.plies;
  out.offset = offset;
  return out;
}

Issue dropped_issue_record(uint64_t game_number, std::string_view issue_class, uint32_t offset,
                           std::string_view message, std::string_view description) {
  Issue out;
  out.message = message;
  out.desc = description;
  out.issue_class = issue_class;
  out.action = "dropped";
  out.game = game_number;
  out.offset = offset;
  return out;
}

Issue ply_short_issue_record(uint64_t game_number, uint32_t offset, std::string_view description,
                             uint32_t plies, uint8_t recorded_moves) {
  Issue out;
  // Both counts appear in the text, but only plies is kept in fields, as detail and as ply.
  out.message = "decoded " + std::to_string(plies) + " plies, ChessBase recorded " +
                std::to_string(recorded_moves) + " moves";
  out.desc = description;
  out.issue_class = "ply_short";
  out.action = "truncated";
  out.game = game_number;
  out.detail = plies;
  out.ply = plies;
  out.offset = offset;
  return out;
}

}  // namespace tavrik::chessbase
