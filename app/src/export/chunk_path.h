// Names of the numbered chunk files of a split export: "{stem}-{:03}.{ext}" beside the
// output path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrik {

// Chunk `number` (counted from 1) of the output path: in the path's folder, named from the
// final name's stem ("games" when the path names no file) and extension ("pgn" when it has
// none; a final name whose only "." comes first has none).
std::string chunk_path(std::string_view output, uint64_t number);

}  // namespace tavrik
