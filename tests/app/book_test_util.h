// Helpers for the book tests: zstd and pzstd files built in memory, and reading a book input.
#pragma once

#include <zstd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "book_input/book_input.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::book_test {

inline std::string zstd_frame(const std::string& text, int level = 3) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const size_t n = ZSTD_compress(out.data(), out.size(), text.data(), text.size(), level);
  out.resize(n);
  return out;
}

// A frame as streaming compressors write it: no content size in its header, and a
// checksum after the last block.
inline std::string zstd_frame_without_size(const std::string& text, int level = 3) {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_contentSizeFlag, 0);
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
  std::string out(ZSTD_compressBound(text.size()) + 64, '\0');
  const size_t n = ZSTD_compress2(ctx, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(ctx);
  out.resize(ZSTD_isError(n) ? 0 : n);
  return out;
}

inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// One pzstd pair: the 12-byte size frame, then the compressed bytes.
inline std::string pzstd_pair(const std::string& compressed) {
  return le32(0x184D2A50) + le32(4) + le32(static_cast<uint32_t>(compressed.size())) + compressed;
}

inline std::string pzstd_file(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += pzstd_pair(zstd_frame(p));
  return out;
}

struct ReadAll {
  std::string bytes;
  Status error;
};

// Everything the input hands out, through read() in pieces of `step` bytes.
inline ReadAll read_all(BookInput& in, size_t step = 1000) {
  ReadAll r;
  std::vector<uint8_t> buf(step);
  for (;;) {
    size_t got = 0;
    if (Status err = in.read(buf, got); !err.is_ok()) {
      r.error = err;
      return r;
    }
    if (got == 0) return r;
    r.bytes.append(reinterpret_cast<const char*>(buf.data()), got);
  }
}

inline std::unique_ptr<BookInput> open_or_null(const std::string& path, size_t workers,
                                               Status* error = nullptr) {
  auto r = open_book_input(path, workers);
  if (!r) {
    if (error) *error = r.status();
    return nullptr;
  }
  return std::move(*r);
}

}  // namespace tavrik::book_test
