// libFuzzer target for the rich-text converter. The first two bytes give the length of the
// text bytes that follow, the rest is the style blob. Pictures are not copied (no asset
// folder). The djot must be UTF-8 and end with a line feed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "richtext/rich_text.h"
#include "text/utf8.h"

using namespace tavrik;
using namespace tavrik::richtext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t text_length = data[0] | data[1] << 8;
  if (text_length > size - 2) text_length = size - 2;
  const std::span<const uint8_t> text(data + 2, text_length);
  const std::span<const uint8_t> blob(data + 2 + text_length, size - 2 - text_length);
  TextTournament tournament;
  tournament.title = "Open";
  tournament.year = 2024;
  const texts::AssetContext assets{"/nonexistent", std::nullopt, "../../assets/x/"};
  const Result<std::string> djot = rich_text_to_djot(text, blob, tournament, assets);
  if (djot.is_ok()) {
    if (djot->empty() || djot->back() != '\n' || !is_valid_utf8(*djot)) std::abort();
  }
  return 0;
}
