#include "chessbase/classic/order_variations.h"

#include <cstdint>

#include "chessbase/classic/move_items.h"

namespace tavrik::chessbase {

namespace {

bool is_begin(const DecodedMove& m) { return m.tag == DecodedMoveTag::begin_variation; }
bool is_end(const DecodedMove& m) { return m.tag == DecodedMoveTag::end_variation; }
bool is_ply(const DecodedMove& m) { return m.is_ply(); }

// For each begin item the index of its matching end, or the list's size when unmatched.
std::vector<uint32_t> matching_ends(const std::vector<DecodedMove>& items) {
  std::vector<uint32_t> match(items.size(), static_cast<uint32_t>(items.size()));
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < items.size(); ++i) {
    if (is_begin(items[i])) {
      open.push_back(i);
    } else if (is_end(items[i]) && !open.empty()) {
      match[open.back()] = i;
      open.pop_back();
    }
  }
  return match;
}

// One unit of pending output: a range of the input to order, or a begin or end item.
struct Task {
  enum Kind : uint8_t { kRange, kBegin, kEnd } kind;
  uint32_t first;
  uint32_t last;  // one past
};

// Drops end items that close nothing and closes what is left open.
void balance(std::vector<DecodedMove>& out) {
  size_t depth = 0, w = 0;
  for (size_t r = 0; r < out.size(); ++r) {
    if (is_begin(out[r])) {
      ++depth;
    } else if (is_end(out[r])) {
      if (depth == 0) continue;
      --depth;
    }
    out[w++] = out[r];
  }
  out.resize(w);
  for (; depth > 0; --depth) out.push_back(marker_item(DecodedMoveTag::end_variation));
}

}  // namespace

std::vector<DecodedMove> order_variations(std::vector<DecodedMove> items) {
  bool any = false;
  for (const DecodedMove& m : items) any = any || is_begin(m) || is_end(m);
  if (!any) return items;

  const std::vector<uint32_t> match = matching_ends(items);
  std::vector<DecodedMove> out;
  out.reserve(items.size() + 8);
  std::vector<Task> tasks{{Task::kRange, 0, static_cast<uint32_t>(items.size())}};
  std::vector<Task> runs;
  while (!tasks.empty()) {
    const Task t = tasks.back();
    tasks.pop_back();
    if (t.kind != Task::kRange) {
      out.push_back(marker_item(t.kind == Task::kBegin ? DecodedMoveTag::begin_variation
                                                       : DecodedMoveTag::end_variation));
      continue;
    }
    uint32_t i = t.first;
    while (i < t.last && !is_begin(items[i])) out.push_back(items[i++]);
    if (i == t.last) continue;

    // The first block [b0 + 1, e0), then the runs after it: each bracketed block, then
    // whatever remains of the range.
    const uint32_t block_first = i + 1;
    const uint32_t block_last = std::min(match[i], t.last);
    runs.clear();
    uint32_t j = block_last < t.last ? block_last + 1 : t.last;
    while (j < t.last && is_begin(items[j])) {
      const uint32_t e = std::min(match[j], t.last);
      runs.push_back({Task::kRange, j + 1, e});
      j = e < t.last ? e + 1 : t.last;
    }
    if (j < t.last) runs.push_back({Task::kRange, j, t.last});

    // Pushed in reverse, so that they come out in order.
    const auto push_bracketed = [&](size_t from, bool keep_empty) {
      for (size_t k = runs.size(); k-- > from;) {
        if (!keep_empty && runs[k].first == runs[k].last) continue;
        tasks.push_back({Task::kEnd, 0, 0});
        tasks.push_back(runs[k]);
        tasks.push_back({Task::kBegin, 0, 0});
      }
    };
    if (block_first < block_last && is_ply(items[block_first])) {
      out.push_back(items[block_first]);
      tasks.push_back({Task::kRange, block_first + 1, block_last});
      push_bracketed(0, false);
    } else if (block_first < block_last) {
      // A block opening with another block is never written; its content then stands
      // where the main move would.
      push_bracketed(0, false);
      tasks.push_back({Task::kRange, block_first, block_last});
    } else if (!runs.empty()) {
      push_bracketed(1, true);
      tasks.push_back(runs[0]);
    }
  }
  balance(out);
  return out;
}

}  // namespace tavrik::chessbase
