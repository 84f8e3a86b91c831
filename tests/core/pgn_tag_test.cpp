#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pgn/tag_pair.h"

namespace tavrik {
namespace {

struct TagCase {
  std::string line;
  std::optional<TagPair> pair;
};

TEST(PgnTag, ReadsMessyTagLines) {
  const TagCase cases[] = {
      {R"([Event "Rated Blitz game"])", TagPair{"Event", "Rated Blitz game"}},
      {R"([White "O\"Kelly, A."])", TagPair{"White", "O\"Kelly, A."}},      // escaped quote
      {R"([Site "a\\b"])", TagPair{"Site", "a\\b"}},                        // escaped backslash
      {R"([Note "\n is n"])", TagPair{"Note", "n is n"}},                   // no control escapes
      {R"([Black "Kasparov, G.])", TagPair{"Black", "Kasparov, G.]"}},      // quote missing
      {R"([Annotator "He said "wow" twice"])", TagPair{"Annotator", "He said "}},  // unescaped quote ends it
      {R"([Round "1" "2"])", TagPair{"Round", "1"}},                        // first value wins
      {R"([Event    junk "x"])", TagPair{"Event", "x"}},                    // bytes before the quote skipped
      {R"([ Event "x"])", TagPair{"", "x"}},                                // empty name
      {"[Event\t\"x\"]", std::nullopt},                                     // a tab does not end the name
      {R"([Date ""])", TagPair{"Date", ""}},
      {R"([A "x\"])", TagPair{"A", "x\"]"}},                                // escaped closing quote
      {"[A \"x\\", TagPair{"A", "x\\"}},                                    // backslash at the very end stays
      {"[Site \"M\xFCnchen\"]", TagPair{"Site", "M\u00FCnchen"}},           // Latin-1
      {"[Site \"\\M\xFC\"]", TagPair{"Site", "M\u00FC"}},                   // escape and Latin-1 together
      {"[Site \"\xC3\xA9\"]", TagPair{"Site", "\u00E9"}},
      {"[Ev\xE9nt \"x\"]", std::nullopt},                                   // name not UTF-8
      {"[Event]", std::nullopt},                                            // no space
      {"[Event x]", std::nullopt},                                          // no quote
      {"[A \"\"", TagPair{"A", ""}},                                        // 5 bytes are enough
      {"[A \"]", TagPair{"A", "]"}},
      {"[A \"", std::nullopt},                                             // only 4 bytes
      {"[A\"\"]", std::nullopt},                                           // no space
      {" [Event \"x\"]", std::nullopt},                                     // must begin with '['
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_tag_line(c.line), c.pair) << c.line;
  }
}

TEST(PgnTag, ReusesTheSlot) {
  TagPair slot{"PreviousLongTagNameThatOverflowsSmallStrings", "a value long enough to sit on the heap"};
  const char* name_storage = slot.name.data();
  ASSERT_TRUE(parse_tag_line(R"([White "Carlsen, Magnus"])", slot));
  EXPECT_EQ(slot, (TagPair{"White", "Carlsen, Magnus"}));
  EXPECT_EQ(slot.name.data(), name_storage);
}

}  // namespace
}  // namespace tavrik
