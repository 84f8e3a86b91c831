// libFuzzer target for the rich-text style blob reader. The first two bytes give the text's
// length in characters, the rest is the blob. A blob that reads must give runs that cover
// the text exactly and name only styles it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "richtext/blob_strings.h"
#include "richtext/style_blob.h"

using namespace tavrik::richtext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t length = data[0] | data[1] << 8;
  const std::span<const uint8_t> blob(data + 2, size - 2);
  const auto r = parse_style_blob(std::u32string(length, U'a'), blob);
  if (r.is_ok()) {
    uint64_t covered = 0;
    for (const StyleRun& run : r->runs) {
      if (run.start != covered || !r->char_styles.contains(run.style_id)) std::abort();
      covered += run.length;
    }
    if (covered != length) std::abort();
  }
  // The string readers at every position, past the end included.
  for (size_t pos = 0; pos <= blob.size() + 2 && pos < 64; ++pos) {
    (void)read_u16_string(blob, pos);
    (void)read_u8_string(blob, pos);
    (void)read_object_name(blob, "x", pos);
  }
  return 0;
}
