// Buffers that decoding a SCID game needs, kept across games so that a game costs no
// allocation beyond its own rows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scid/piece_list.h"

namespace tavrik {

// Both sides' lists, indexed by colour.
struct PieceLists {
  PieceList side[2];
};

// What a variation start saves: the lists at that point and those before the last move.
struct PieceListFrame {
  PieceLists current;
  PieceLists before;
  bool has_before = false;
};

using ScidTag = std::pair<std::string, std::string>;  // name, value

struct ScidDecodeScratch {
  std::vector<ScidTag> tags;
  std::vector<std::string_view> comments;  // raw bytes inside the game file
  std::vector<PieceListFrame> frames;
  std::string text, folded;
};

}  // namespace tavrik
