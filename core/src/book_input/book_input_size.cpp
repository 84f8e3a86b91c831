/*
 * Bounds a book input's plies without decompressing anything. A plain file is measured by its
 * status; a zstd one is crossed frame by frame, where the magic picks the frame's kind and
 * walk_frame gives the stated length and the offset at which the next round starts. Anything
 * unreadable, unsized or malformed ends in nullopt, not in a partial sum.
 */
#include "book_input/book_input_size.h"

#include <zstd.h>

#include "book_input/book_input.h"
#include "io/file.h"

namespace tavrik {
namespace {

constexpr uint32_t kZstdMagic = 0xFD2FB528;
// Magic and descriptor take 5 bytes, then at most 1 for the window, 4 for the dictionary id and 8
// for the content size, so walk_frame's buffer holds the longest header.
constexpr size_t kFrameHeaderMax = 18;
constexpr uint32_t kSkippableMagic = 0x184D2A50;  // the low four bits are free

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Exactly n bytes at `offset`, or false.
bool read_at(int fd, uint64_t offset, uint8_t* out, size_t n) {
  const io::SysResult<size_t> got = io::read_all_at(fd, offset, {out, n});
  return got.ok() && got.value == n;
}

// The stated content size of the zstd frame at `offset`, and the offset right after it
// (found by walking its block headers, a few bytes read per block).
bool walk_frame(int fd, uint64_t offset, uint64_t& content, uint64_t& next) {
  uint8_t head[kFrameHeaderMax];
  if (!read_at(fd, offset, head, 5)) return false;
  const uint8_t descriptor = head[4];
  if (descriptor & 0x08) return false;  // reserved bit
  const bool single_segment = descriptor & 0x20;
  const size_t dict_id_bytes[] = {0, 1, 2, 4};
  const size_t content_bytes[] = {single_segment ? size_t{1} : size_t{0}, 2, 4, 8};
  // Descriptor 0x60 gives 7: single segment drops the window byte, there is no dictionary id, and
  // the top bits 01 select a two-byte size.
  const size_t header = 5 + (single_segment ? 0 : 1) + dict_id_bytes[descriptor & 3] + content_bytes[descriptor >> 6];
  if (!read_at(fd, offset, head, header)) return false;
  const unsigned long long size = ZSTD_getFrameContentSize(head, header);
  if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return false;
  content = size;

  uint64_t at = offset + header;
  for (;;) {
    uint8_t block[3];
    if (!read_at(fd, at, block, 3)) return false;
    const uint32_t bh = uint32_t{block[0]} | uint32_t{block[1]} << 8 | uint32_t{block[2]} << 16;
    const uint32_t type = (bh >> 1) & 3;
    if (type == 3) return false;  // reserved block type
    // The size in an RLE header is the decoded length: bh 0x323 is a last RLE block of 100 bytes,
    // and the walk moves 4 bytes, not 103.
    at += 3 + (type == 1 ? 1 : bh >> 3);  // an RLE block stores one byte
    if (bh & 1) break;                    // the last block
  }
  if (descriptor & 0x04) at += 4;  // content checksum
  next = at;
  return true;
}

}  // namespace

std::optional<uint64_t> zstd_stated_content_size(const std::string& path) {
  const io::SysResult<io::Fd> in = io::open_read(path);
  if (!in.ok()) return std::nullopt;
  const io::Fd& fd = in.value;
  const io::SysResult<io::FileStatus> st = io::status(fd.get());
  if (!st.ok() || st.value.type != io::FileType::regular) return std::nullopt;
  const uint64_t file_size = st.value.size;

  uint64_t total = 0;
  uint64_t offset = 0;
  while (offset < file_size) {
    uint8_t head[8];
    if (!read_at(fd.get(), offset, head, 4)) return std::nullopt;
    const uint32_t magic = le32(head);
    if ((magic & 0xFFFFFFF0u) == kSkippableMagic) {
      if (!read_at(fd.get(), offset, head, 8)) return std::nullopt;
      // Widened before the addition, since 8 plus a 32-bit size near 4 GiB would wrap.
      offset += 8 + uint64_t{le32(head + 4)};
      continue;
    }
    if (magic != kZstdMagic) return std::nullopt;
    uint64_t content = 0;
    uint64_t next = 0;
    if (!walk_frame(fd.get(), offset, content, next)) return std::nullopt;
    if (content > UINT64_MAX - total) return std::nullopt;
    total += content;
    offset = next;
  }
  // Block bodies are skipped unread, so a file cut inside its last block shows up only here, as an
  // offset beyond the end.
  if (offset != file_size) return std::nullopt;
  return total;
}

std::optional<uint64_t> book_input_ply_bound(const std::string& path) {
  if (is_zst_path(path)) {
    const auto text = zstd_stated_content_size(path);
    if (!text) return std::nullopt;
    return *text / 2;
  }
  const io::SysResult<io::FileStatus> st = io::status(path);
  if (!st.ok() || st.value.type != io::FileType::regular) return std::nullopt;
  return st.value.size / 2;
}

}  // namespace tavrik
