// The blocks of an indexed input (SCID, ChessBase): the selected records cut into ranges of
// a fixed size, each decoded by a worker of OrderedBlocks and taken back in index order.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/status.h"
#include "game/record_range.h"
#include "import/ordered_blocks.h"

namespace tavrik {

// A block's text: the index records [start, end).
using IndexBlocks = OrderedBlocks<RecordRange>;

// The cutter of `range`, `per_block` records a block (the last one shorter).
inline IndexBlocks::CutFn cut_index_range(RecordRange range, uint64_t per_block) {
  return [range, per_block](IndexBlocks::Cutter& cutter) {
    for (uint64_t at = range.start; at < range.end; at += per_block) {
      IndexBlocks::BlockPtr block = cutter.take();
      if (!block) break;
      block->text.start = at;
      block->text.end = std::min(range.end, at + per_block);
      if (!cutter.give(std::move(block))) break;
    }
    return Status::ok();
  };
}

}  // namespace tavrik
