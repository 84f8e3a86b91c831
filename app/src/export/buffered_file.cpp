#include "export/buffered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavrik {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace

std::optional<BufferedFile> BufferedFile::create(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno_text(errno);
    return std::nullopt;
  }
  return BufferedFile(fd);
}

BufferedFile::BufferedFile(int fd) : fd_(fd), buffer_(kBufferSize) {}

BufferedFile::BufferedFile(BufferedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)), used_(std::exchange(other.used_, 0)) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    used_ = std::exchange(other.used_, 0);
  }
  return *this;
}

BufferedFile::~BufferedFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> BufferedFile::write_all(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    if (n == 0) return std::string("failed to write whole buffer");
    data += n;
    size -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

std::optional<std::string> BufferedFile::write(std::string_view bytes) {
  if (used_ + bytes.size() > buffer_.size()) {
    if (auto err = flush()) return err;
  }
  if (bytes.size() >= buffer_.size()) return write_all(bytes.data(), bytes.size());
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return std::nullopt;
}

std::optional<std::string> BufferedFile::flush() {
  if (used_ == 0) return std::nullopt;
  auto err = write_all(buffer_.data(), used_);
  used_ = 0;
  return err;
}

std::optional<std::string> BufferedFile::close() {
  if (fd_ < 0) return std::nullopt;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return errno_text(errno);
  return std::nullopt;
}

}  // namespace tavrik
