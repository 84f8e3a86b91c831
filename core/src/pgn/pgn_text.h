// Decoding PGN bytes into UTF-8 text: valid UTF-8 stands as it is, every other byte is read
// as Windows-1252 (the usual encoding of older PGN files).
#pragma once

#include <string>
#include <string_view>

namespace tavrik {

// The bytes themselves when they are valid UTF-8 (no copy); otherwise the decoded text,
// built in `scratch` (its old content is replaced) and viewed from there.
std::string_view decode_pgn_text(std::string_view bytes, std::string& scratch);

// Appends the decoded form of `bytes` to `out`.
void append_pgn_text(std::string_view bytes, std::string& out);

}  // namespace tavrik
