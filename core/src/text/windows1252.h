// Windows-1252, the code page in which old PGN files, SCID bases and archive names hold
// text that is not UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace tavrik {

// The code point of one Windows-1252 byte; the five bytes the code page leaves undefined
// keep their own number, as in Latin-1.
char32_t windows1252_code_point(uint8_t byte);

// Appends the UTF-8 form of one byte read as Windows-1252.
void append_windows1252_byte(uint8_t byte, std::string& out);

}  // namespace tavrik
