// The SCID 4 name base (.sn4): a big-endian header with four name counts, then the
// front-coded names of the player, event, site and round lists.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "scid/scid_name_base.h"

namespace tavrik {

struct Sn4Result {
  ScidNameBase names;
  // Set when the file cannot be used: ".sn4 file too small for header", ".sn4 magic
  // mismatch", or the description of a damaged name record.
  std::optional<std::string> error;
  bool damaged = false;  // the error is a damaged record (not a header fault)
};

inline constexpr size_t kSn4HeaderBytes = 36;

Sn4Result read_sn4(std::span<const uint8_t> file);

}  // namespace tavrik
