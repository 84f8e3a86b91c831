// The byte source behind every make-book input: a plain file, a zstd stream, or a pzstd
// file decoded on several threads. Callers never learn which kind they got.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/record_limit.h"
#include "base/status.h"

namespace tavrik {

class BookInput {
 public:
  virtual ~BookInput() = default;

  // The bytes buffered and not yet consumed, refilling first when none are; an empty view
  // means end of input. The view stays valid until the next call on this input. A failure
  // is an input error whose message is what the user sees (the system's text for a failed
  // system call).
  virtual Status fill_buf(std::span<const uint8_t>& view) = 0;
  // Marks the first n bytes of the last view as read (never beyond what it held).
  virtual void consume(size_t n) = 0;

  // Copies up to out.size() bytes; `got` is 0 at end of input.
  virtual Status read(std::span<uint8_t> out, size_t& got);
  // Appends bytes up to and including the next `delim` (or to the end of input) to `out`;
  // `got` counts them. Stops with an error once more than `max_bytes` would be appended.
  Status read_until(uint8_t delim, std::vector<uint8_t>& out, size_t& got,
                    size_t max_bytes = kMaxRecordBytes);

  // No single line, game or decoded frame may be larger than this.
  static constexpr size_t kMaxRecordBytes = tavrik::kMaxRecordBytes;
};

// Opens `path`: a name not ending in ".zst" is plain text; a ".zst" file that starts with a
// pzstd size frame is decoded by a frame reader and min(workers / 2, 4) decoder threads
// (1 when workers <= 1); any other ".zst" file is one zstd stream decoded by the caller.
// An input error (the system's or the decoder's text) when it cannot be opened; an
// internal error when a decoder thread cannot be started.
Result<std::unique_ptr<BookInput>> open_book_input(const std::string& path, size_t worker_count);

// Whether `path` names a zstd input: it ends in ".zst" (exactly, case-sensitive).
bool is_zst_path(const std::string& path);

// Decoder threads for a pzstd input read with `worker_count` workers.
size_t pzstd_decoder_count(size_t worker_count);

}  // namespace tavrik
