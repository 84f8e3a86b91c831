/*
 * Pins down what the openings JSON reader accepts, the exact text and position of its errors, and
 * how deep its input may nest. Accepted input is checked by walking the resulting TreeNode
 * structure, while rejected input goes through error_of, which returns the message for comparison.
 * The nesting test generates its texts, placing them just within and just beyond the limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "eco/openings_json.h"

namespace tavrik {
namespace {

// Also checks that the status is input_error, so callers need to compare only the message. The
// input is streamed into each failure to identify the table row.
std::string error_of(const std::string& text) {
  const Result<OpeningsFile> r = parse_openings_json(text);
  EXPECT_FALSE(r.is_ok()) << text;
  EXPECT_EQ(r.status().code(), StatusCode::input_error) << text;
  return r.status().message();
}

TEST(OpeningsJson, ReadsObjectAndArrayShapes) {
  // Structs may be written as objects or as arrays whose elements fill the fields in order: name,
  // eco, polyHash for a model; model, children for a node. The input mixes both forms and adds
  // unknown keys with nested values, which must be skipped.
  const Result<OpeningsFile> r =
      parse_openings_json(R"( {"tree": {"model": {"name": "Root", "eco": null, "polyHash": "1",
      "extra": [1, {"x": [true, false, null]}, -2.5e3]},
      "children": [ {"model": ["King's Pawn", "B00", "+42"]},
                    [["Queen's Pawn", "D00"], [[]]],
                    [],
                    {"ignored": {"tree": 1}, "children": []} ]},
    "version": 3} )");
  // ASSERT leaves the test on failure, so the tree below is read only from a successful result.
  ASSERT_TRUE(r.is_ok()) << r.status().message();
  const TreeNode& root = r->tree;
  EXPECT_EQ(root.model.name, "Root");
  // An explicit null leaves the field without a value, just like a missing key. It still counts as
  // an occurrence of the key, as the duplicate name row in ErrorTexts shows.
  EXPECT_FALSE(root.model.eco.has_value());
  EXPECT_EQ(root.model.polyHash, "1");
  // The elements are indexed below, so a wrong size has to end the test here.
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[0].model.name, "King's Pawn");
  EXPECT_EQ(root.children[0].model.eco, "B00");
  EXPECT_EQ(root.children[0].model.polyHash, "+42");
  EXPECT_EQ(root.children[1].model.eco, "D00");
  // The model array stops after two elements, which leaves the third field, polyHash, unset.
  EXPECT_FALSE(root.children[1].model.polyHash.has_value());
  ASSERT_EQ(root.children[1].children.size(), 1u);
  // This child was written as an empty array, which is a valid node with every field absent.
  EXPECT_FALSE(root.children[1].children[0].model.name.has_value());
  EXPECT_FALSE(root.children[2].model.name.has_value());
  // The tree key inside the ignored value must not be taken for a field of this node or of the
  // file.
  EXPECT_TRUE(root.children[3].children.empty());

  const Result<OpeningsFile> wrapped =
      parse_openings_json(R"([{"model":{"name":"T","eco":"A00","polyHash":"5"}}])");
  ASSERT_TRUE(wrapped.is_ok()) << wrapped.status().message();
  EXPECT_EQ(wrapped->tree.model.eco, "A00");

  const Result<OpeningsFile> escapes =
      parse_openings_json(R"({"tree":{"model":{"name":"\u00e9\ud83d\ude00 \"q\" \\ \/ \t"}}})");
  ASSERT_TRUE(escapes.is_ok()) << escapes.status().message();
  // The surrogate pair d83d, de00 has to be joined into one code point: 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600. Decoding the halves separately would not give this text.
  EXPECT_EQ(escapes->tree.model.name, "\u00E9\U0001F600 \"q\" \\ / \t");

  EXPECT_TRUE(parse_openings_json("{\"tree\":{}}").is_ok());
  // Whitespace, including carriage returns, is allowed before and after the document.
  EXPECT_TRUE(parse_openings_json("\r\n\t {\"tree\" : [ ] } \n").is_ok());
}

// Line and column: lines count from 1; the column is the 1-based byte offset, within its
// line, of the byte where the fault was found (the first byte of a value of the wrong type,
// the opening quote of a duplicate key, the closing bracket of an incomplete container);
// a text cut short reports the position just past its last byte.
TEST(OpeningsJson, ErrorTexts) {
  // Columns can be recounted by hand. In the polyHash row, the tree key with its colon and the
  // opening brace take bytes 1 to 8, the next brace is 9, the model key ends at 17, its brace is
  // 18 and the polyHash key ends at 29, so the number starts at 30. Integers too large for 64 bits
  // are reported as floating point.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "missing field `tree` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct OpeningsFile with 1 element at line 1 column 2"},
      {R"([{"tree":{}},{}])", "trailing characters at line 1 column 14"},
      {R"({"tree":{}} x)", "trailing characters at line 1 column 13"},
      {R"({"tree":{}}{})", "trailing characters at line 1 column 12"},
      {"\xEF\xBB\xBF{\"tree\":{}}", "expected value at line 1 column 1"},
      {R"({"tree":{"model":{"polyHash":12345}}})",
       "invalid type: integer `12345`, expected a string at line 1 column 30"},
      {R"({"tree":{"model":{"eco":"A00","eco":"B00"}}})", "duplicate field `eco` at line 1 column 31"},
      {R"({"tree":{},"tree":{}})", "duplicate field `tree` at line 1 column 12"},
      {R"({"tree":{"model":{},"model":{}}})", "duplicate field `model` at line 1 column 21"},
      {R"({"tree":{"children":[],"children":[]}})", "duplicate field `children` at line 1 column 24"},
      {R"({"tree":{"model":{"name":null,"name":"x"}}})", "duplicate field `name` at line 1 column 31"},
      {R"({"tree":{"model":{"polyHash":"1","polyHash":"1"}}})", "duplicate field `polyHash` at line 1 column 34"},
      {R"({"tree":{"children":null}})", "invalid type: null, expected a sequence at line 1 column 21"},
      {R"({"tree":{"children":{}}})", "invalid type: map, expected a sequence at line 1 column 21"},
      {R"({"tree":{"model":null}})", "invalid type: null, expected struct NodeModel at line 1 column 18"},
      {R"({"tree":"x"})", "invalid type: string \"x\", expected struct TreeNode at line 1 column 9"},
      {"5", "invalid type: integer `5`, expected struct OpeningsFile at line 1 column 1"},
      {"true", "invalid type: boolean `true`, expected struct OpeningsFile at line 1 column 1"},
      {"-7", "invalid type: integer `-7`, expected struct OpeningsFile at line 1 column 1"},
      {"1.5e2", "invalid type: floating point `150.0`, expected struct OpeningsFile at line 1 column 1"},
      {"0.000025", "invalid type: floating point `0.000025`, expected struct OpeningsFile at line 1 column 1"},
      {"18446744073709551616",
       "invalid type: floating point `18446744073709552000.0`, expected struct OpeningsFile at line 1 column 1"},
      {R"({"tree":{"model":{"eco":["A00"]}}})", "invalid type: sequence, expected a string at line 1 column 25"},
      {R"({"tree":{"model":{"eco":{}}}})", "invalid type: map, expected a string at line 1 column 25"},
      {R"({"tree":{"model":{"eco":false}}})", "invalid type: boolean `false`, expected a string at line 1 column 25"},
      {R"({"tree":[{},[],1]})", "trailing characters at line 1 column 16"},
      {R"({"tree":{"model":["a","b","c","d"]}})", "trailing characters at line 1 column 31"},
      {R"({"tree":{"children":[1]}})", "invalid type: integer `1`, expected struct TreeNode at line 1 column 22"},
      {"{\"tree\":{}", "EOF while parsing an object at line 1 column 11"},
      {"{\"tree\":[", "EOF while parsing a list at line 1 column 10"},
      {"{\"tree\":", "EOF while parsing a value at line 1 column 9"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {"{\"tr", "EOF while parsing a string at line 1 column 5"},
      {"{\"tree\"}", "expected `:` at line 1 column 8"},
      {"{\"tree\":{} \"x\":1}", "expected `,` or `}` at line 1 column 12"},
      {"{\"tree\":[{} {}]}", "expected `,` or `]` at line 1 column 13"},
      {"{\"tree\":{},}", "trailing comma at line 1 column 12"},
      {"{\"tree\":[{},]}", "trailing comma at line 1 column 13"},
      {"{tree:{}}", "key must be a string at line 1 column 2"},
      {"{\"tree\":{\"x\":nul}}", "expected ident at line 1 column 17"},
      {"{\"tree\":{\"x\":01}}", "invalid number at line 1 column 15"},
      {"{\"tree\":{\"x\":-}}", "invalid number at line 1 column 15"},
      {"{\"tree\":{\"x\":1.}}", "invalid number at line 1 column 16"},
      {"{\"tree\":{\"x\":1e400}}", "number out of range at line 1 column 14"},
      {"{\"tree\":{\"x\":\"a\\q\"}}", "invalid escape at line 1 column 17"},
      {"{\"tree\":{\"x\":\"a\\u12G4\"}}", "invalid escape at line 1 column 20"},
      {"{\"tree\":{\"x\":\"\\udc00\"}}", "lone leading surrogate in hex escape at line 1 column 21"},
      {"{\"tree\":{\"x\":\"\\ud800x\"}}", "unexpected end of hex escape at line 1 column 21"},
      {"{\"tree\":{\"x\":\"a\tb\"}}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 16"},
      {"{\"tree\":{\"x\":\"\xFF\"}}", "invalid unicode code point at line 1 column 15"},
      {"{\n  \"tree\": {\n    \"model\": {\"eco\": 7}\n  }\n}",
       "invalid type: integer `7`, expected a string at line 3 column 22"},
      {"{\"tree\":{}}\r\n\r\nx", "trailing characters at line 3 column 1"},
  };
  // The full message is compared, so a change of wording, line or column in the reader fails the
  // matching row.
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(text), error) << text;
}

// 127 nested containers are accepted, 128 are not; the tree may be 63 nodes deep.
TEST(OpeningsJson, NestingLimit) {
  // The two enclosing objects count towards the depth, so only depth - 2 arrays are added. The
  // argument must be at least 2, since a negative difference would turn into a huge size_t.
  auto nested_arrays = [](int depth) {
    return "{\"tree\":{\"x\":" + std::string(static_cast<size_t>(depth - 2), '[') +
           std::string(static_cast<size_t>(depth - 2), ']') + "}}";
  };
  EXPECT_TRUE(parse_openings_json(nested_arrays(127)).is_ok());
  // The prefix up to the first array is 13 bytes long and holds two containers. The 128th
  // container is therefore the 126th bracket, at byte 13 + 126 = 139.
  EXPECT_EQ(error_of(nested_arrays(128)), "recursion limit exceeded at line 1 column 139");

  // Every node above the leaf costs two containers, its object and its children array. With the
  // outer object, the leaf and the leaf's model, the total is 2 * nodes + 1: 127 for 63 nodes and
  // 129 for 64.
  auto deep_tree = [](int nodes) {
    std::string open = "{\"tree\":", close = "}";
    for (int i = 1; i < nodes; ++i) {
      open += "{\"children\":[";
      // Closers go in front because the innermost level, added last, has to be closed first.
      close = "]}" + close;
    }
    return open + "{\"model\":{\"name\":\"leaf\"}}" + close;
  };
  const Result<OpeningsFile> ok = parse_openings_json(deep_tree(63));
  ASSERT_TRUE(ok.is_ok()) << ok.status().message();
  // Points into the tree owned by ok, which stays alive and unchanged during the walk.
  const TreeNode* node = &ok->tree;
  // Starts at 1 because the root counts as a node, matching the argument of deep_tree.
  int depth = 1;
  while (!node->children.empty()) {
    node = &node->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, 63);
  EXPECT_EQ(node->model.name, "leaf");
  // Only the first 24 characters, the length of the phrase itself, are compared; the position is
  // left out.
  EXPECT_EQ(error_of(deep_tree(64)).substr(0, 24), "recursion limit exceeded");

  // Far deeper input fails at the limit without deep recursion.
  EXPECT_EQ(error_of(nested_arrays(1'000'000)), "recursion limit exceeded at line 1 column 139");
}

}  // namespace
}  // namespace tavrik
