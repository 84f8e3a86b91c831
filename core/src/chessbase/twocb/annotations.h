// The annotation record of a 2CB game (.2cba): move groups of typed items, each decoded
// into an AnnotationItem and folded under the annotation key of its move.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chessbase/annotation_model.h"

namespace tavrik::chessbase {

struct TwoCbAnnotationRead {
  std::optional<GameAnnotations> annotations;
  // When the record is damaged: the line "warning: 2cba record: {}; rest of the record
  // skipped" (without line feed) for the caller to print; the items before the damage
  // are kept in `annotations`.
  std::optional<std::string> warning;
};

// Reads the annotation record at `offset` of the annotation file. A frame error or a
// missing magic gives no annotations and no warning.
TwoCbAnnotationRead twocb_read_annotations(std::span<const uint8_t> file, uint64_t offset);

// The same over one framed record (as read_framed_record gives it, magic checked).
TwoCbAnnotationRead twocb_game_annotations(std::span<const uint8_t> frame);

// The text of the length-byte string at `pos` (decoded as ChessBase text) and the
// position after it, or nothing when the string runs past the end.
struct LengthByteString {
  std::string text;
  size_t next = 0;
};
std::optional<LengthByteString> read_length_byte_string(std::span<const uint8_t> bytes, size_t pos);

// One coordinate move (e2e4, e7e8q) per whole entry of `entry_size` bytes.
std::vector<std::string> coordinate_moves(std::span<const uint8_t> bytes, size_t entry_size);

// a and b trimmed of white space, joined by "," when both are non-empty.
std::string join_with_comma(std::string_view a, std::string_view b);

}  // namespace tavrik::chessbase
