#include "richtext/picture_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <span>
#include <vector>

namespace tavrik::richtext {

namespace {

// The file layer for this one copy, in plain POSIX.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// The whole regular file at `path`; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> read_regular_file(const std::string& path) {
  // Non-blocking so that a FIFO in the picture folder cannot stall the open.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

const char* picture_type(std::span<const uint8_t> b) {
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "png";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return "jpg";
  return "bmp";
}

}  // namespace

std::optional<std::string> copy_picture(const AssetContext& assets, uint32_t number) {
  if (!assets.asset_dir) return std::nullopt;
  const std::string source = (std::filesystem::path(assets.picture_dir) / (std::to_string(number) + ".bmp")).string();
  const std::optional<std::vector<uint8_t>> bytes = read_regular_file(source);
  if (!bytes) return std::nullopt;
  const std::string name = std::to_string(number) + "." + picture_type(*bytes);

  std::error_code ec;
  std::filesystem::create_directories(*assets.asset_dir, ec);
  Descriptor asset_dir(::open(assets.asset_dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!asset_dir.valid()) return std::nullopt;
  if (::mkdirat(asset_dir.get(), "pictures", 0777) != 0 && errno != EEXIST) return std::nullopt;
  Descriptor pictures(::openat(asset_dir.get(), "pictures", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!pictures.valid()) return std::nullopt;
  Descriptor target(::openat(pictures.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) {
    // An earlier text copied the same picture: it stays as it is and is linked again.
    if (errno == EEXIST) return name;
    return std::nullopt;
  }
  if (!write_all(target.get(), *bytes) || target.close() != 0) {
    ::unlinkat(pictures.get(), name.c_str(), 0);
    return std::nullopt;
  }
  return name;
}

}  // namespace tavrik::richtext
