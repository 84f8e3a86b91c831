/*
 * Checks that an openings tree parsed from JSON becomes a map from 64-bit position keys to ECO
 * codes. The tests feed JSON text through parse_openings_json and build_eco_index and compare the
 * whole map, so an extra entry fails as surely as a missing one. The key text conversion is also
 * tested by itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "eco/build_eco_index.h"
#include "eco/openings_json.h"

namespace tavrik {
namespace {

// EXPECT_TRUE records a parse failure without stopping, so the check of r below is what keeps a
// failed result from being dereferenced; the caller then gets an empty index.
EcoIndex index_of(const std::string& json) {
  const Result<OpeningsFile> r = parse_openings_json(json);
  EXPECT_TRUE(r.is_ok()) << r.status().message();
  EcoIndex index;
  if (r) build_eco_index(r->tree, index);
  return index;
}

TEST(EcoIndex, OneEntry) {
  const std::string one = R"({"tree":{"model":{"name":"Test","eco":"A00","polyHash":"12345"}}})";
  EXPECT_EQ(index_of(one), (EcoIndex{{12345, "A00"}}));
  // The array form gives the file's fields by position: its one element is the tree, so both
  // spellings yield the same index.
  EXPECT_EQ(index_of(R"([{"model":{"name":"Test","eco":"A00","polyHash":"12345"}}])"), (EcoIndex{{12345, "A00"}}));
  EXPECT_FALSE(parse_openings_json(R"([{"model":{}}, {}])").is_ok());
  EXPECT_TRUE(index_of(R"({"tree":{}})").empty());
}

TEST(EcoIndex, PolyHashTexts) {
  // Nothing is trimmed, and a single leading plus is the only sign accepted. The largest key is
  // 18446744073709551615; one more gives nullopt instead of wrapping to 0.
  const std::pair<std::string, std::optional<uint64_t>> cases[] = {
      {"+42", 42},
      {"18446744073709551615", UINT64_MAX},
      {"0", 0},
      {"007", 7},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"42 ", std::nullopt},
      {" 42", std::nullopt},
      {"-42", std::nullopt},
      {"0x2A", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(parse_poly_hash(text), key) << text;
}

TEST(EcoIndex, WalkOrderAndIncompleteNodes) {
  // Depth first, a parent before its children, an earlier sibling's subtree before a later
  // sibling; the first node of a key wins. Nodes lacking a field add nothing but their
  // children are still walked.
  const EcoIndex index = index_of(R"({"tree":{"model":{"eco":"A00","polyHash":"1"},"children":[
      {"model":{"name":"a","eco":"B00","polyHash":"1"},"children":[
          {"model":{"name":"a1","eco":"B01","polyHash":"2"}}]},
      {"model":{"name":"b","eco":"C00","polyHash":"2"},"children":[
          {"model":{"name":"b1","eco":"","polyHash":"3"}},
          {"model":{"name":"b2","eco":"C02","polyHash":"0x4"}},
          {"model":{"name":"b3","eco":"C03"}}]}]}})");
  // The root has no name, so key 1 goes to node a. Key 2 goes to a1, which is visited before its
  // parent's sibling b. Node b2 drops out because 0x4 is not decimal, and b3 because it has no
  // hash.
  EXPECT_EQ(index, (EcoIndex{{1, "B00"}, {2, "B01"}, {3, ""}}));
}

// build_eco_index adds to the map it is given without clearing it, and a key already there keeps
// its value.
TEST(EcoIndex, KeepsEarlierEntriesOfTheMap) {
  EcoIndex index{{7, "Z99"}};
  const Result<OpeningsFile> r =
      parse_openings_json(R"({"tree":{"model":{"name":"n","eco":"A00","polyHash":"7"}}})");
  ASSERT_TRUE(r.is_ok());
  build_eco_index(r->tree, index);
  EXPECT_EQ(index, (EcoIndex{{7, "Z99"}}));
}

}  // namespace
}  // namespace tavrik
