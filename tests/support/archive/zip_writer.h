// Test-side writer of .2cbv (ZIP) archives through libzip, and the damage to put in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrik::test {

struct ZipMemberFields {
  enum class Kind { file, folder, symlink };
  std::string name;  // raw name bytes
  std::vector<uint8_t> data;
  bool deflate = true;
  Kind kind = Kind::file;
};

// Writes the archive at `path` (no members: the end record alone); throws on a libzip failure.
void write_zip(const std::string& path, const std::vector<ZipMemberFields>& members);

// Flips one byte of the first occurrence of `marker` in the file (a stored member's data,
// whose CRC-32 then fails).
void flip_byte_after(const std::string& path, const std::string& marker);

// Sets the uncompressed size that the local header and the central directory give for the
// member named `name`.
void set_declared_size(const std::string& path, const std::string& name, uint32_t size);

}  // namespace tavrik::test
