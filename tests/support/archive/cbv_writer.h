// Test-side writer of .cbv archives: blocks of each coding, members, both table layouts,
// and the damage the unpacker must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrik::test {

using Bytes = std::vector<uint8_t>;

// One block: 4-byte header (u16 body length, two unread bytes) and body (flag byte, payload).
Bytes cbv_block(uint8_t flags, const Bytes& payload);
// A stored block of `data` (at most 65,534 bytes).
Bytes cbv_stored_block(const Bytes& data);
// A stage-2 block whose payload is the given token stream.
Bytes cbv_lz_block(const Bytes& tokens);
// A stage-1 payload coding `data` (at most 65,535 bytes) with a prefix code of fixed-length
// codes over the symbols it uses.
Bytes huffman_payload(const Bytes& data);
// A stage-2 stream of literals only (flag words of zeros).
Bytes lz_literals(const Bytes& data);
// `data` cut into stored blocks of at most `block` bytes.
Bytes cbv_stored_member(const Bytes& data, size_t block = 65534);

struct CbvMemberFields {
  std::string name;                         // raw name bytes
  Bytes stored;                             // the member's blocks
  std::optional<int64_t> stored_size = {};  // written in place of stored.size()
  std::optional<int64_t> unpacked_size =
      {};  // written only when given (records of 140 bytes and up)
};

// Header, file table with records of `record_size` bytes (short layout up to 172, long
// above), then the members' bytes in order.
Bytes cbv_archive(uint8_t record_size, const std::vector<CbvMemberFields>& members);

}  // namespace tavrik::test
