// One zstd stream (any number of frames, skippable ones passed over) decoded on the
// reading thread as it is read. Errors are latched: once a read failed, every later read
// fails the same way.
#pragma once

#include <memory>

#include "base/status.h"
#include "io/byte_source.h"
#include "io/file.h"

namespace tavrik::io {

// Decodes the file behind `fd` from its current position. An internal error when no
// decompression context can be had.
Result<std::unique_ptr<ByteSource>> open_zstd_stream(Fd fd);

}  // namespace tavrik::io
