// pzstd files: a sequence of (4-byte size frame, compressed frame) pairs whose frames
// decode independently. One thread cuts the file into frames, D threads decode them, and
// the reader hands the decoded bytes out strictly in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "book/book_input.h"

namespace tavrik {

// Magic of the zstd skippable frame that announces each compressed frame's size.
inline constexpr uint32_t kPzstdMagic = 0x184D2A50;

// Takes over `fd` (read position at offset 0) and starts the frame reader and `decoders`
// decoder threads; a thread that cannot be started ends the run as an internal failure.
// Dropping the returned input stops and joins every thread.
std::unique_ptr<BookInput> start_pzstd_reader(int fd, size_t decoders);

}  // namespace tavrik
