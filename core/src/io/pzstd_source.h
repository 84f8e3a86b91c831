// pzstd files: a sequence of (4-byte size frame, compressed frame) pairs whose frames
// decode independently. One thread cuts the file into frames, D threads decode them, and
// the reader hands the decoded bytes out strictly in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/status.h"
#include "io/byte_source.h"
#include "io/file.h"

namespace tavrik::io {

// Magic of the zstd skippable frame that announces each compressed frame's size.
inline constexpr uint32_t kPzstdMagic = 0x184D2A50;

// Takes over `fd` (read position at offset 0) and starts the frame reader and `decoders`
// decoder threads; "failed to spawn thread" (internal) when one cannot be started. Errors
// are latched. Dropping the returned source stops and joins every thread.
Result<std::unique_ptr<ByteSource>> start_pzstd_source(Fd fd, size_t decoders);

}  // namespace tavrik::io
