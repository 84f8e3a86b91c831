#include "archive/unpack_request.h"

namespace tavrik::archive {

std::string decompress_progress_line(uint64_t done, uint64_t total) {
  return R"({"type":"decompress","bytes_read":)" + std::to_string(done) + R"(,"bytes_total":)" +
         std::to_string(total) + "}";
}

}  // namespace tavrik::archive
