// How many plies a make-book input can hold at most, read from the file's size or from
// the content sizes its zstd frames state; it only sizes the position sketch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrik {

// The decoded length of a zstd or pzstd file: the sum of the content sizes every frame's
// header states (skippable frames add nothing). Nothing when a frame states none, the
// frames do not end exactly at the file's end, or the file cannot be read.
std::optional<uint64_t> zstd_stated_content_size(const std::string& path);

// An upper bound of the plies the input at `path` can hold: every ply takes at least two
// bytes of text, so half the plain file's size, or half the decoded size a ".zst" file
// states. Nothing when no bound is known (no regular file, or frames that state no size).
std::optional<uint64_t> book_input_ply_bound(const std::string& path);

}  // namespace tavrik
