/*
 * Walks the parsed tree with a stack of node pointers and files ECO codes under keys parsed from
 * decimal text.
 */
#include "eco/build_eco_index.h"

#include <utility>
#include <vector>

namespace tavrik {

std::optional<uint64_t> parse_poly_hash(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying: after 1844674407370955161 a digit 5 still fits, but 6 would
    // overflow.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

void build_eco_index(const TreeNode& tree, EcoIndex& index) {
  // Own stack: the tree's depth comes from the file.
  std::vector<const TreeNode*> pending{&tree};
  while (!pending.empty()) {
    const TreeNode* node = pending.back();
    pending.pop_back();
    const NodeModel& m = node->model;
    if (m.name && m.eco && m.polyHash) {
      if (const auto key = parse_poly_hash(*m.polyHash)) index.try_emplace(*key, *m.eco);
    }
    // Pushed last to first so that the first child is popped next; which duplicate key wins
    // depends on this order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(&*it);
  }
}

}  // namespace tavrik
