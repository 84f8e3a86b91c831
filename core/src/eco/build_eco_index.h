// Turning the openings tree into the ECO index (Polyglot key -> ECO code).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "eco/eco_index.h"
#include "eco/openings_json.h"

namespace tavrik {

// Adds the entries of the tree to `index`, walking depth-first (a node before its
// children, children in order); the first node of a key wins. A node adds nothing unless
// it has a name, an ECO code and a readable polyHash; its children are walked regardless.
void build_eco_index(const TreeNode& tree, EcoIndex& index);

// An optional '+' and one or more ASCII digits, without overflow; nothing else.
std::optional<uint64_t> parse_poly_hash(std::string_view text);

}  // namespace tavrik
