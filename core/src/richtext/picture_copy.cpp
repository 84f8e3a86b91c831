#include "richtext/picture_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <span>
#include <vector>

#include "io/file.h"

namespace tavrik::richtext {

namespace {

// The whole regular file at `path`; nothing when it cannot be read.
std::optional<std::vector<uint8_t>> read_regular_file(const std::string& path) {
  // Non-blocking, so that a FIFO in the picture folder cannot stall the open.
  io::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  const io::SysResult<size_t> got = io::read_all(fd.get(), bytes);
  if (!got.ok()) return std::nullopt;
  bytes.resize(got.value);
  return bytes;
}

const char* picture_type(std::span<const uint8_t> b) {
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "png";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return "jpg";
  return "bmp";
}

}  // namespace

std::optional<std::string> copy_picture(const AssetContext& assets, uint32_t number) {
  if (!assets.asset_dir) return std::nullopt;
  const std::filesystem::path source =
      std::filesystem::path(assets.picture_dir) / (std::to_string(number) + ".bmp");
  const std::optional<std::vector<uint8_t>> bytes = read_regular_file(source.string());
  if (!bytes) return std::nullopt;
  const std::string name = std::to_string(number) + "." + picture_type(*bytes);

  // The pictures folder and the file are opened relative to the asset folder, neither
  // followed when it is a link, so nothing is written outside the asset folder.
  std::error_code ec;
  std::filesystem::create_directories(*assets.asset_dir, ec);
  const io::Fd asset_dir(::open(assets.asset_dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!asset_dir.valid()) return std::nullopt;
  if (::mkdirat(asset_dir.get(), "pictures", 0777) != 0 && errno != EEXIST) return std::nullopt;
  const io::Fd pictures(
      ::openat(asset_dir.get(), "pictures", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!pictures.valid()) return std::nullopt;
  io::Fd target(::openat(pictures.get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) {
    // An earlier text copied the same picture: that file stays and is linked again.
    if (errno == EEXIST) return name;
    return std::nullopt;
  }
  if (io::write_all(target.get(), *bytes) != 0 || target.close() != 0) {
    ::unlinkat(pictures.get(), name.c_str(), 0);
    return std::nullopt;
  }
  return name;
}

}  // namespace tavrik::richtext
