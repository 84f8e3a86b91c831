// The openings JSON behind the ECO book: a tree of positions, each node naming an opening,
// its ECO code and the Polyglot key of its position.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace tavrik {

struct NodeModel {
  std::optional<std::string> name;
  std::optional<std::string> eco;
  std::optional<std::string> polyHash;  // the Polyglot key as an unsigned decimal text
};

struct TreeNode {
  NodeModel model;
  std::vector<TreeNode> children;  // file order
};

struct OpeningsFile {
  TreeNode tree;
};

// Parses the openings JSON. Objects or arrays (fields in order) are accepted for each of
// the three types; unknown keys are skipped, duplicate known keys refused. Containers may
// nest at most kMaxOpeningsNesting deep; the parser keeps its own stack, so depth costs no
// recursion. Lines count from 1, columns are 1-based byte offsets within the line of the
// byte where the fault was found (the end of the text for a text cut short). A failure is an
// input error "<message> at line <l> column <c>".
Result<OpeningsFile> parse_openings_json(std::string_view text);

inline constexpr size_t kMaxOpeningsNesting = 127;

}  // namespace tavrik
