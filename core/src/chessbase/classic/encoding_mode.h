// The twelve move encodings of classic .cbg game records, chosen by the mode bits of a
// record's flags byte, and the byte substitution every encoded byte goes through.
#pragma once

#include <array>
#include <cstdint>

#include "chessbase/classic/substitution_tables.h"

namespace tavrik::chessbase {

struct EncodingMode {
  const SubstitutionTable* table = nullptr;
  // Take the ply counter off the byte before the lookup (otherwise off the looked-up value).
  bool subtract_first = false;
  // Moves are one-byte opcodes (otherwise two-byte move words).
  bool one_byte = false;
  // One-byte: number the start position's pieces from h8 down to a1.
  // Two-byte: a move word holds its to square in bits 0-5 and its from square in bits 6-11.
  bool third_flag = false;

  // The byte b of the stream after p moves and null moves.
  constexpr uint8_t substitute(uint8_t b, uint8_t p) const {
    return subtract_first ? (*table)[static_cast<uint8_t>(b - p)]
                          : static_cast<uint8_t>((*table)[b] - p);
  }
};

inline constexpr int kEncodingModeCount = 12;

inline constexpr std::array<EncodingMode, kEncodingModeCount> kEncodingModes = {{
    {&kSubstitutionTables[0], true, true, false},
    {&kSubstitutionTables[1], true, false, false},
    {&kSubstitutionTables[2], true, true, true},
    {&kSubstitutionTables[3], true, false, true},
    {&kSubstitutionTables[4], false, true, false},
    {&kSubstitutionTables[5], false, false, false},
    {&kSubstitutionTables[6], false, true, true},
    {&kSubstitutionTables[7], false, false, true},
    {&kSubstitutionTables[8], false, true, false},
    {&kSubstitutionTables[9], false, true, true},
    {&kSubstitutionTables[10], false, true, false},
    {&kSubstitutionTables[11], false, true, true},
}};

// Game quotations in the annotation file: two-byte words, counter taken off first.
inline constexpr EncodingMode kQuotationEncoding{&kSubstitutionTables[kQuotationTable], true, false,
                                                 false};

}  // namespace tavrik::chessbase
