/*
 * Creates ZIP archives through libzip, then damages them by editing the finished file. write_zip
 * must come first; the two patching functions load the whole file, change bytes in place and write
 * it back, leaving its length as it was.
 */
#include "support/archive/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/files.h"

namespace tavrik::test {

namespace {

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n; i-- > 0;) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void write_zip(const std::string& path, const std::vector<ZipMemberFields>& members) {
  if (members.empty()) {  // libzip writes no file for an empty archive: the end record alone
    std::vector<uint8_t> end(22, 0);
    put_u32(end, 0, 0x06054b50);
    write_file(path, end);
    return;
  }
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (const ZipMemberFields& m : members) {
    zip_int64_t index;
    if (m.kind == ZipMemberFields::Kind::folder) {
      index = zip_dir_add(z, m.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close,
      // so members must stay alive and unchanged until then.
      zip_source_t* src = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
      index = zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_RAW);
      // A successful add takes over the source; after a failed one it still belongs to this
      // function.
      if (index < 0) zip_source_free(src);
    }
    if (index < 0) throw std::runtime_error(std::string("zip add failed: ") + zip_strerror(z));
    const auto i = static_cast<zip_uint64_t>(index);
    if (m.kind == ZipMemberFields::Kind::file) {
      zip_set_file_compression(z, i, m.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    } else if (m.kind == ZipMemberFields::Kind::symlink) {
      zip_set_file_compression(z, i, ZIP_CM_STORE, 0);
      // Unix keeps the file mode in the upper 16 bits of the attributes: S_IFLNK | 0777 is 0xA1FF,
      // stored as 0xA1FF0000. The member's data is the link target.
      zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  // The archive is written here, so write errors show up only now.
  if (zip_close(z) != 0) throw std::runtime_error(std::string("zip_close failed: ") + zip_strerror(z));
}

void flip_byte_after(const std::string& path, const std::string& marker) {
  std::vector<uint8_t> b = read_bytes(path);
  const auto at = std::search(b.begin(), b.end(), marker.begin(), marker.end());
  if (at == b.end()) throw std::runtime_error("marker not found");
  *at ^= 0x01;
  write_file(path, b);
}

void set_declared_size(const std::string& path, const std::string& name, uint32_t size) {
  std::vector<uint8_t> b = read_bytes(path);
  int patched = 0;
  // Tries every offset instead of following the records. The name comes after a fixed part of 30
  // bytes in a local header and 46 in a central one, with the uncompressed size at 22 and 24.
  for (size_t i = 0; i + 46 <= b.size(); ++i) {
    const uint32_t sig = le(b, i, 4);
    if (sig == 0x04034b50 && i + 30 <= b.size()) {
      const size_t len = le(b, i + 26, 2);
      if (i + 30 + len <= b.size() && std::memcmp(b.data() + i + 30, name.data(), name.size()) == 0 && len == name.size()) {
        put_u32(b, i + 22, size);
        ++patched;
      }
    } else if (sig == 0x02014b50) {
      const size_t len = le(b, i + 28, 2);
      if (i + 46 + len <= b.size() && std::memcmp(b.data() + i + 46, name.data(), name.size()) == 0 && len == name.size()) {
        put_u32(b, i + 24, size);
        ++patched;
      }
    }
  }
  // One local and one central header must match. Any other count, such as 4 for a duplicated name,
  // throws before the file is touched.
  if (patched != 2) throw std::runtime_error("member headers not found");
  write_file(path, b);
}

}  // namespace tavrik::test
