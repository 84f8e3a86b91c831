// An output file written through an 8 KiB buffer; errors come back as the system's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/file.h"

namespace tavrik {

class BufferedFile {
 public:
  static constexpr size_t kBufferSize = 8192;

  // Creates or truncates `path` (permission bits 0666 less the umask). Error: the system's text.
  static std::optional<BufferedFile> create(const std::string& path, std::string& error);

  BufferedFile(BufferedFile&& other) noexcept;
  BufferedFile& operator=(BufferedFile&& other) noexcept;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  // Closes without flushing: unflushed bytes are the caller's choice to keep or lose.
  ~BufferedFile();

  // Each returns nothing on success, else the system's error text.
  std::optional<std::string> write(std::string_view bytes);
  std::optional<std::string> flush();
  std::optional<std::string> close();

 private:
  explicit BufferedFile(io::Fd fd);
  std::optional<std::string> write_all(const char* data, size_t size);
  io::Fd fd_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace tavrik
