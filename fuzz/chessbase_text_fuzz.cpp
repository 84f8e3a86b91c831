// libFuzzer target for ChessBase text decoding: every entry point over the same bytes,
// with each option combination. Checks that UTF-8 in gives UTF-8 out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "chessbase/text_decoding.h"
#include "text/utf8.h"

using namespace tavrik;
using namespace tavrik::chessbase;

namespace {

void check_utf8(const std::string& s) {
  if (!is_valid_utf8(s)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::string_view chars(reinterpret_cast<const char*>(data), size);
  const bool utf8_in = is_valid_utf8(chars);
  check_utf8(decode_cb_text(bytes));
  for (int o = 0; o < 4; ++o) {
    const CbTextOptions options{.piece_letters = (o & 1) != 0, .running_text = (o & 2) != 0};
    check_utf8(decode_legacy_text(bytes, options));
    const std::string f = figurine_pass(chars, options);
    const std::string m = map_private_use_glyphs(chars, options);
    if (utf8_in) {
      check_utf8(f);
      check_utf8(m);
    }
  }
  for (bool running : {false, true}) {
    check_utf8(decode_nul_field(bytes, running));
    check_utf8(decode_with_diagrams(bytes, running));
  }
  return 0;
}
