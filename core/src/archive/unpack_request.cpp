/*
 * Formats the byte counts of a running decompression as one JSON progress line.
 */
#include "archive/unpack_request.h"

#include "text/json_line.h"

namespace tavrik::archive {

std::string decompress_progress_line(uint64_t done, uint64_t total) {
  return JsonLine()
      .add("type", "decompress")
      .add("bytes_read", done)
      .add("bytes_total", total)
      .text();
}

}  // namespace tavrik::archive
