// The extra tags at the start of a SCID game record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "scid/scid_decode_scratch.h"

namespace tavrik {

// Reads the tags from the start of `record` into `tags` (cleared first) and returns where
// reading stopped: after the closing 0 byte, or the record's end when a tag runs past it.
// Code 255 in a SCID 4 record is the old binary event date: three bytes, no length byte.
size_t read_scid_extra_tags(std::span<const uint8_t> record, bool is_scid4, std::vector<ScidTag>& tags);

// Appends (name, value) unless the value is empty or the name is already listed.
void add_extra_tag(std::vector<ScidTag>& tags, std::string_view name, std::string_view value);

// The value of the first tag of that name, or nullptr.
const std::string* find_extra_tag(const std::vector<ScidTag>& tags, std::string_view name);

}  // namespace tavrik
