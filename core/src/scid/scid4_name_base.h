// The SCID 4 name base (.sn4): a big-endian header with four name counts, then the
// front-coded names of the player, event, site and round lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/status.h"
#include "scid/scid_name_base.h"

namespace tavrik {

inline constexpr size_t kSn4HeaderBytes = 36;

// The names of the .sn4 file `path` holds. A file that cannot be used is an input error:
// ".sn4 file too small for header", ".sn4 magic mismatch", or for a damaged name record
// "Damaged .sn4 file <path>: " and what is wrong.
Result<ScidNameBase> read_sn4(std::span<const uint8_t> file, const std::string& path);

}  // namespace tavrik
