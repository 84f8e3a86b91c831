// The start of a .2cbv archive's index member, for the revision check and the quick count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tavrik::archive {

inline constexpr size_t kTwoCbIndexHeaderSize = 20;
using TwoCbIndexHeader = std::array<uint8_t, kTwoCbIndexHeaderSize>;

// First 20 bytes of the first member (in archive order) whose name, lower-cased, ends in
// ".2cbh" and that can be opened. Nothing when the archive cannot be read, no member
// qualifies, or the chosen member is shorter than 20 bytes. Reports nothing.
std::optional<TwoCbIndexHeader> read_2cbv_index_header(const std::string& path);

// Unsigned 32-bit little-endian record count at offset 16; it counts the header record too.
uint32_t twocb_record_count(const TwoCbIndexHeader& header);

}  // namespace tavrik::archive
