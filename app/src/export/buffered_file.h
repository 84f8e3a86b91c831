// An output file written through an 8 KiB buffer; a failure holds the system's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "io/file.h"

namespace tavrik {

class BufferedFile {
 public:
  static constexpr size_t kBufferSize = 8192;

  // Creates or truncates `path` (permission bits 0666 less the umask).
  static Result<BufferedFile> create(const std::string& path);

  BufferedFile(BufferedFile&& other) noexcept;
  BufferedFile& operator=(BufferedFile&& other) noexcept;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  // Closes without flushing: unflushed bytes are the caller's choice to keep or lose.
  ~BufferedFile();

  // Each failure is an input error holding the system's text.
  Status write(std::string_view bytes);
  Status flush();
  Status close();

 private:
  explicit BufferedFile(io::Fd fd);
  Status write_all(const char* data, size_t size);
  io::Fd fd_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace tavrik
