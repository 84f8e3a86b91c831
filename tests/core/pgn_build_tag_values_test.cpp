// The header values of a PGN game read into row fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "pgn_build/pgn_tag_values.h"

namespace tavrik {
namespace {

TEST(PgnTagValues, DatesRatingsResults) {
  // Dates pack as year * 10000 + month * 100 + day, with 0 for a month or day that is absent or
  // unreadable, so the day "17.x" turns 2024.05 into 20240500. Year 429497 would give 4294970101,
  // above the uint32_t limit of 4294967295, hence no date.
  const std::pair<const char*, std::optional<uint32_t>> dates[] = {
      {"2023.05.17", 20230517},       {"2023", 20230000},
      {"2023.??.??", 20230000},       {"????.??.??", std::nullopt},
      {"2023.13.01", std::nullopt},   {"2023.05.32", std::nullopt},
      {"+2023.5.7", 20230507},        {"2024.05.17.x", 20240500},
      {"-2023", std::nullopt},        {"+", std::nullopt},
      {"429496.72.95", std::nullopt}, {"429497.01.01", std::nullopt},
      {"429496.12.31", 4294961231u},  {"429495.12.31", 4294951231u}};
  for (const auto& [text, want] : dates) EXPECT_EQ(parse_pgn_date(text), want) << text;
  // Zero counts as no rating, and 65535 is the largest value that fits the uint16_t.
  const std::pair<const char*, std::optional<uint16_t>> elos[] = {
      {"0", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},  {"70000", std::nullopt},
      {"+2800", 2800},     {"65535", 65535},   {"12a", std::nullopt}};
  for (const auto& [text, want] : elos) EXPECT_EQ(parse_pgn_elo(text), want) << text;
  // The status refines a result that is there: kMate turns a win into a mate, but kCheck leaves it
  // a plain win.
  EXPECT_EQ(pgn_result_code(std::string("1-0"), MoveStatus::kMate), GameResult::kWhiteMates);
  EXPECT_EQ(pgn_result_code(std::string("1-0"), MoveStatus::kCheck), GameResult::kWhiteWins);
  EXPECT_EQ(pgn_result_code(std::string("0-1"), MoveStatus::kMate), GameResult::kBlackMates);
  EXPECT_EQ(pgn_result_code(std::string("1/2-1/2"), MoveStatus::kStalemate),
            GameResult::kStalemate);
  // The token must match exactly; a leading space is not trimmed.
  EXPECT_EQ(pgn_result_code(std::string(" 1-0"), MoveStatus::kNone), GameResult::kOther);
  EXPECT_EQ(pgn_result_code(std::nullopt, MoveStatus::kMate), GameResult::kAbsent);
}

}  // namespace
}  // namespace tavrik
