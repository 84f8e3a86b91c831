// libFuzzer target for the classic ChessBase name files: the input is one name file, read
// as each of the five kinds, every record number up to a bound and a few past the count.
#include <cstddef>
#include <cstdint>
#include <span>

#include "chessbase/classic/entity_files.h"

using namespace tavrik::chessbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const EntityFiles names(EntityMaps{file, file, file, file, file});
  const auto opened = open_entity_file(file);
  const uint32_t count = opened ? opened->count : 0;
  const auto probe = [&](uint32_t n) {
    (void)names.player(n);
    (void)names.annotator(n);
    (void)names.tournament(n);
    (void)names.source(n);
    (void)names.team(n);
  };
  for (uint32_t n = 0; n < 64 && n < count; ++n) probe(n);
  for (uint32_t n : {count - 1, count, count + 1, 0xFFFFFFFFu}) probe(n);
  return 0;
}
