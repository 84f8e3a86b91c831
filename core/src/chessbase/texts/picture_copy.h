// Pictures of a rich text: the database's picture file copied into the asset folder's
// "pictures" folder, where the text's link points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chessbase/texts/asset_context.h"

namespace tavrik::texts {

// Copies "{number}.bmp" of the picture folder to "pictures/{number}.{png|jpg|bmp}" of the
// asset folder (the type read from the file's first bytes) and returns that file name. A
// file already there is kept and its name returned, the source read no further than its
// first bytes. The copy goes a bounded piece at a time, whatever the picture's size.
// Nothing without an asset folder, when the source cannot be read, or when the target
// cannot be written (a partial copy is removed). Nothing is written through a symbolic
// link: neither "pictures" nor the target is followed when it is one.
std::optional<std::string> copy_picture(const AssetContext& assets, uint32_t number);

}  // namespace tavrik::texts
