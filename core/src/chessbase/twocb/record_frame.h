// The frame that every record of a 2CB game-data (.2cbg) or annotation (.2cba) file sits
// in: an 8-byte magic, a u32 length L, 12 bytes not read, then L + 2 bytes of content.
#pragma once

#include <cstdint>
#include <span>

#include "base/status.h"

namespace tavrik::chessbase {

inline constexpr uint64_t kRecordMagic = 0x1122334455667788ULL;
// Bytes before the content of a frame.
inline constexpr uint64_t kFrameHeaderSize = 24;

// The L + 26 bytes of the framed record at `offset`, or an input error naming the offset:
// "record at {} is past the end of the file" when not even the length field is there,
// "record at {} runs past the end of the file" when the frame is longer than the rest.
// The magic is the caller's to test.
Result<std::span<const uint8_t>> read_framed_record(std::span<const uint8_t> file, uint64_t offset);

// Whether the frame begins with kRecordMagic (false for a frame shorter than 8 bytes).
bool has_record_magic(std::span<const uint8_t> frame);

// The length field L of a frame read by read_framed_record.
uint32_t frame_length(std::span<const uint8_t> frame);

}  // namespace tavrik::chessbase
