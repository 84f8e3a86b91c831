#include "columnar/duck_memory_error.h"

namespace tavrik {

bool is_duckdb_out_of_memory(std::string_view text) {
  // The buffer manager's words, and the type name of its exception.
  for (std::string_view part : {"failed to pin block of size", "could not allocate block of size",
                                "failed to allocate data of size", "Out of Memory Error"}) {
    if (text.find(part) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace tavrik
