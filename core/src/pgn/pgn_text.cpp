/*
 * Turns bytes of mixed encoding into UTF-8 by copying valid runs whole and converting the bytes
 * between them singly; input that is valid throughout skips that loop.
 */
#include "pgn/pgn_text.h"

#include <cstdint>

#include "text/utf8.h"
#include "text/windows1252.h"

namespace tavrik {

namespace {

void append_decoded(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    const size_t ok = valid_utf8_prefix(bytes);
    out.append(bytes.data(), ok);
    if (ok == bytes.size()) return;
    // One byte per failure, so a broken multi-byte sequence becomes several characters.
    const auto b = static_cast<unsigned char>(bytes[ok]);
    // For E9 74 the valid prefix is 0 bytes long: E9 becomes é here, and the next round copies 74
    // as it is.
    append_windows1252_byte(b, out);
    bytes.remove_prefix(ok + 1);
  }
}

}  // namespace

std::string_view decode_pgn_text(std::string_view bytes, std::string& scratch) {
  const size_t ok = valid_utf8_prefix(bytes);
  if (ok == bytes.size()) return bytes;
  // `bytes` must not view scratch, whose content goes here while the input is still to be read.
  scratch.clear();
  scratch.reserve(bytes.size() + 8);
  scratch.append(bytes.data(), ok);
  append_decoded(bytes.substr(ok), scratch);
  return scratch;
}

void append_pgn_text(std::string_view bytes, std::string& out) {
  const size_t ok = valid_utf8_prefix(bytes);
  if (ok == bytes.size()) {
    out.append(bytes);
    return;
  }
  out.reserve(out.size() + bytes.size() + 8);
  out.append(bytes.data(), ok);
  append_decoded(bytes.substr(ok), out);
}

}  // namespace tavrik
