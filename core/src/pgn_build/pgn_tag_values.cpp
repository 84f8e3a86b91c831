/*
 * Turns the text of date, rating, result and free-text tags into row values, with no shared state
 * and no error report: a value that cannot be used comes back as an empty optional, and an unknown
 * result token as kOther.
 */
#include "pgn_build/pgn_tag_values.h"

#include "text/decimal.h"
#include "text/white_space.h"

namespace tavrik {

namespace {

std::optional<uint32_t> read_u32(std::string_view s) { return parse_decimal_u32(s, true); }

}  // namespace

std::optional<uint32_t> parse_pgn_date(std::string_view value) {
  std::string_view pieces[3];
  int n = 0;
  std::string_view rest = value;
  while (n < 2) {
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos) break;
    pieces[n++] = rest.substr(0, dot);
    rest.remove_prefix(dot + 1);
  }
  pieces[n++] = rest;
  const auto year = read_u32(pieces[0]);
  if (!year) return std::nullopt;
  const uint32_t month = n > 1 ? read_u32(pieces[1]).value_or(0) : 0;
  const uint32_t day = n > 2 ? read_u32(pieces[2]).value_or(0) : 0;
  if (month > 12 || day > 31) return std::nullopt;
  // Year 1992, month 5 and no day give 19920500. The sum needs 64 bits because year 429497 already
  // gives 4294970000, past the 32-bit limit.
  const uint64_t date = uint64_t{*year} * 10000 + month * 100 + day;
  if (date > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(date);
}

std::optional<uint16_t> parse_pgn_elo(std::string_view value) {
  const auto v = read_u32(value);
  if (!v || *v == 0 || *v > 65535) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

// A mate or stalemate status counts only beside its matching token, so "1/2-1/2" after a mate
// stays kDraw.
GameResult pgn_result_code(std::optional<std::string_view> value, MoveStatus last_status) {
  if (!value) return GameResult::kAbsent;
  if (*value == "1-0")
    return last_status == MoveStatus::kMate ? GameResult::kWhiteMates : GameResult::kWhiteWins;
  if (*value == "0-1")
    return last_status == MoveStatus::kMate ? GameResult::kBlackMates : GameResult::kBlackWins;
  if (*value == "1/2-1/2")
    return last_status == MoveStatus::kStalemate ? GameResult::kStalemate : GameResult::kDraw;
  return GameResult::kOther;
}

std::optional<std::string> header_text(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const std::string_view t = trim_white_space(*value);
  if (t.empty() || t == "?" || t == "-") return std::nullopt;
  // Trimming serves the test alone; the stored text keeps its outer spaces.
  return std::string(*value);
}

}  // namespace tavrik
