// libFuzzer target for the classic ChessBase annotation file: the first byte gives the
// record offset inside the rest, which is the .cba; every item type is decoded on its own
// as well, over the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "chessbase/classic/cba_annotations.h"

using namespace tavrik::chessbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> cba(data + 1, size - 1);
  (void)cba_game_annotations(cba, data[0]);
  if (cba.size() < 512) {
    static constexpr uint8_t kTypes[] = {2, 3, 4, 5, 7, 19, 20, 21, 22, 23, 24, 28, 33, 34, 36, 130};
    for (uint8_t type : kTypes) {
      if (auto item = decode_cba_item(type, cba.subspan(1))) {
        AnnotationFold fold;
        fold_annotation_item(fold, data[0], *item);
        (void)finish_annotations(std::move(fold));
      }
    }
  }
  return 0;
}
