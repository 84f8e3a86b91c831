/*
 * Turns the raw name bytes of a member into UTF-8 text, choosing one reading for the whole name.
 */
#include "archive/entry_name.h"

#include "text/utf8.h"
#include "text/windows1252.h"

namespace tavrik::archive {

std::string decode_entry_name(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    append_windows1252_byte(static_cast<uint8_t>(c), out);
  }
  return out;
}

}  // namespace tavrik::archive
