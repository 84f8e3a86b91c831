/*
 * Gathers small writes in a fixed buffer and passes them to the descriptor in larger runs, turning
 * system errors into input errors. Closing does not flush, so a caller that wants the last bytes
 * kept calls flush before close.
 */
#include "export/buffered_file.h"

#include <cstring>
#include <utility>

namespace tavrik {

Result<BufferedFile> BufferedFile::create(const std::string& path) {
  io::SysResult<io::Fd> out = io::create_file(path, io::Create::truncate, io::Links::follow);
  if (!out.ok()) return Status::input_error(io::error_text(out.error));
  return BufferedFile(std::move(out.value));
}

BufferedFile::BufferedFile(io::Fd fd) : fd_(std::move(fd)), buffer_(kBufferSize) {}

BufferedFile::BufferedFile(BufferedFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& other) noexcept {
  if (this != &other) {
    fd_ = std::move(other.fd_);
    buffer_ = std::move(other.buffer_);
    used_ = std::exchange(other.used_, 0);
  }
  return *this;
}

BufferedFile::~BufferedFile() = default;

Status BufferedFile::write_all(const char* data, size_t size) {
  const int error = io::write_all(fd_.get(), std::string_view(data, size));
  if (error != 0) return Status::input_error(io::error_text(error));
  return Status::ok();
}

Status BufferedFile::write(std::string_view bytes) {
  if (used_ + bytes.size() > buffer_.size()) {
    if (Status err = flush(); !err.is_ok()) return err;
  }
  // Pieces of 8192 bytes or more skip the buffer. Byte order holds because the buffer is empty by
  // now: had it held anything, the flush above would have run.
  if (bytes.size() >= buffer_.size()) return write_all(bytes.data(), bytes.size());
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return Status::ok();
}

Status BufferedFile::flush() {
  if (used_ == 0) return Status::ok();
  Status err = write_all(buffer_.data(), used_);
  // Cleared after a failure too, so a later flush does not write the same bytes again.
  used_ = 0;
  return err;
}

Status BufferedFile::close() {
  if (const int error = fd_.close()) return Status::input_error(io::error_text(error));
  return Status::ok();
}

}  // namespace tavrik
