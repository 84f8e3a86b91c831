/*
 * Checks passes_game_filter against a table of tag lists, each made from one passing game by
 * appending or removing a tag. The lists are plain vectors, so a name may occur twice, and several
 * cases rest on the later tag deciding. The table runs with an Elo floor of 1800 and a base time
 * floor of 180, and a few calls after it move the floors.
 */
#include "book/book_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrik {
namespace {

struct Tag {
  std::string name, value;
};

std::vector<Tag> base_tags() {
  return {{"Event", "Rated Blitz game"}, {"WhiteElo", "2000"}, {"BlackElo", "1900"}, {"TimeControl", "180+2"}};
}

// Appends and does not replace, so the base tag stays in front of the new one. "casual" therefore
// holds "Rated Blitz game" and then "Casual Blitz game", and fails because the later one counts.
std::vector<Tag> with(std::vector<Tag> tags, const std::string& name, const std::string& value) {
  tags.push_back({name, value});
  return tags;
}

std::vector<Tag> without(std::vector<Tag> tags, const std::string& name) {
  std::erase_if(tags, [&](const Tag& t) { return t.name == name; });
  return tags;
}

TEST(BookGameFilter, Table) {
  struct Case {
    const char* what;
    std::vector<Tag> tags;
    bool passes;
  };
  // The base game's "180+2" sits exactly on the time floor, while "179+5" fails because the
  // increment is not added to the base. 4294967296 is 2^32, one more than 32 unsigned bits hold,
  // and must be refused rather than wrap to a small number.
  const std::vector<Case> cases = {
      {"rated blitz", base_tags(), true},
      {"casual", with(base_tags(), "Event", "Casual Blitz game"), false},
      {"substring: Unrated", with(base_tags(), "Event", "Unrated"), true},
      {"upper case RATED", with(base_tags(), "Event", "RATED"), true},
      {"empty event", with(base_tags(), "Event", ""), false},
      {"no event", without(base_tags(), "Event"), false},
      {"second Event decides", with(with(base_tags(), "Event", "Casual"), "Event", "Rated"), true},
      {"plus sign Elo", with(base_tags(), "WhiteElo", "+2100"), true},
      {"trailing space Elo", with(base_tags(), "WhiteElo", "2100 "), false},
      {"unknown Elo", with(base_tags(), "BlackElo", "?"), false},
      {"lone plus", with(base_tags(), "BlackElo", "+"), false},
      {"minus", with(base_tags(), "BlackElo", "-2000"), false},
      {"overflow", with(base_tags(), "BlackElo", "4294967296"), false},
      {"Elo below", with(base_tags(), "BlackElo", "1799"), false},
      {"Elo at floor", with(base_tags(), "BlackElo", "1800"), true},
      {"no BlackElo", without(base_tags(), "BlackElo"), false},
      {"base 600", with(base_tags(), "TimeControl", "600"), true},
      {"base below", with(base_tags(), "TimeControl", "179+5"), false},
      {"dash", with(base_tags(), "TimeControl", "-"), false},
      {"empty base", with(base_tags(), "TimeControl", "+5"), false},
      {"moves per period", with(base_tags(), "TimeControl", "40/7200"), false},
      {"no TimeControl", without(base_tags(), "TimeControl"), false},
      {"set-up position", with(base_tags(), "FEN", "8/8/8/8/8/8/8/K6k w - - 0 1"), false},
      {"blank FEN", with(base_tags(), "FEN", "  "), true},
      {"FEN cleared by a later blank one", with(with(base_tags(), "FEN", "8/8 w"), "FEN", ""), true},
  };
  for (const auto& c : cases) EXPECT_EQ(passes_game_filter(c.tags, 1800, 180), c.passes) << c.what;
  EXPECT_TRUE(passes_game_filter(base_tags(), 0, 0));
  // Both ratings, 2000 and 1900, lie below this floor.
  EXPECT_FALSE(passes_game_filter(base_tags(), 2001, 0));
  // A base of "0" is a valid number, so it passes when the floor is 0 too, unlike "-" or an empty
  // base.
  EXPECT_TRUE(passes_game_filter(with(base_tags(), "TimeControl", "0"), 0, 0));
}

}  // namespace
}  // namespace tavrik
