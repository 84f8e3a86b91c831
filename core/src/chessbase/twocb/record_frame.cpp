/*
 * Cuts one length-prefixed record out of a file and reads its leading fields. The bounds are
 * checked here, but the magic is left to has_record_magic.
 */
#include "chessbase/twocb/record_frame.h"

#include <string>

#include "base/byte_reader.h"

namespace tavrik::chessbase {

using namespace bytes;

Result<std::span<const uint8_t>> read_framed_record(std::span<const uint8_t> file, uint64_t offset) {
  const uint64_t n = file.size();
  // Sums in 64 bits with the offset bounded first, so that none of them wraps.
  if (offset > n || n - offset < 12) {
    return Status::input_error("record at " + std::to_string(offset) + " is past the end of the file");
  }
  const uint64_t length = le32(file.data() + offset + 8);
  // The stored length leaves out 26 bytes of the frame: a length of 100 means 126 bytes in all.
  if (length + 26 > n - offset) {
    return Status::input_error("record at " + std::to_string(offset) + " runs past the end of the file");
  }
  return file.subspan(static_cast<size_t>(offset), static_cast<size_t>(length + 26));
}

bool has_record_magic(std::span<const uint8_t> frame) {
  return frame.size() >= 8 && le64(frame.data()) == kRecordMagic;
}

// The frame must hold at least 12 bytes, as any from read_framed_record does.
uint32_t frame_length(std::span<const uint8_t> frame) { return le32(frame.data() + 8); }

}  // namespace tavrik::chessbase
