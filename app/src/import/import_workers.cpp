/*
 * Prefers a valid number from the environment over the capped processor count.
 */
#include "import/import_workers.h"

#include <cstdlib>
#include <string_view>
#include <thread>

namespace tavrik {

size_t import_workers() {
  if (const char* forced = std::getenv("TAVRIK_IMPORT_WORKERS")) {
    size_t n = 0;
    // Stopping above 64 prevents overflow: "999" ends at 99 and, like "8x", falls back to the
    // processor count.
    for (const char* p = forced; *p != '\0' && n <= 64; ++p) {
      if (*p < '0' || *p > '9') {
        n = 0;
        break;
      }
      n = n * 10 + static_cast<size_t>(*p - '0');
    }
    if (n >= 1 && n <= 64) return n;
  }
  const unsigned logical = std::thread::hardware_concurrency();
  if (logical == 0) return 1;
  return logical < 8 ? logical : 8;
}

}  // namespace tavrik
