// libFuzzer target for classic ChessBase guiding texts: the first two bytes give the offset
// and the record limit inside the rest, which is the .cbg.
#include <cstddef>
#include <cstdint>
#include <span>

#include "chessbase/classic/guiding_text.h"

using namespace tavrik::chessbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> cbg(data + 2, size - 2);
  const uint64_t offset = data[0] % 8;
  const uint64_t limit = data[1] == 0xFF ? cbg.size() : data[1];
  const auto r = cbh_text_record(cbg, offset, limit);
  if (r.is_ok()) {
    for (const auto& v : r->versions) (void)plain_text_paragraphs(v.text);
  }
  (void)cbh_text_record(cbg, offset, cbg.size());
  return 0;
}
