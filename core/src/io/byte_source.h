// A source of input bytes (standard input, a file, a ZIP member, a decompressed stream).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tavrik {

struct ReadError {
  int code = 0;         // the system's errno value when there is one, else 0
  std::string message;  // the text callers print
};

struct ReadResult {
  size_t size = 0;                  // bytes placed in the buffer; 0 without error: end of input
  std::optional<ReadError> error;   // a failed read (EINTR: interrupted, worth retrying)
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most n (> 0) bytes into buf.
  virtual ReadResult read(char* buf, size_t n) = 0;
};

}  // namespace tavrik
