// The SCID 5 name base (.sn5): records to the end of the file, each a base-128 number
// (kind in bits 0-2, name length above) followed by the name bytes.
#pragma once

#include <cstdint>
#include <span>

#include "scid/scid_name_base.h"

namespace tavrik {

// Reading stops without complaint at a record that runs past the end of the file.
ScidNameBase read_sn5(std::span<const uint8_t> file);

}  // namespace tavrik
