#include "chessbase/texts/picture_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <span>
#include <utility>

#include "io/file.h"

namespace tavrik::texts {

namespace {

// The picture file at `path` opened for reading; nothing unless it is a regular file.
io::Fd open_regular_file(const std::string& path) {
  // Non-blocking, so that a FIFO in the picture folder cannot stall the open.
  io::SysResult<io::Fd> opened = io::open_read(path, io::Links::follow, io::Wait::never);
  if (!opened.ok()) return io::Fd();
  const io::SysResult<io::FileStatus> st = io::status(opened.value.get());
  if (!st.ok() || st.value.type != io::FileType::regular) return io::Fd();
  return std::move(opened.value);
}

const char* picture_type(std::span<const uint8_t> b) {
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "png";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return "jpg";
  return "bmp";
}

void folder_failed(const AssetContext& assets, const std::string& folder, int error) {
  if (assets.on_folder_error) assets.on_folder_error(folder, error);
}

}  // namespace

std::optional<std::string> copy_picture(const AssetContext& assets, uint32_t number) {
  if (!assets.asset_dir) return std::nullopt;
  const std::filesystem::path source_path =
      std::filesystem::path(assets.picture_dir) / (std::to_string(number) + ".bmp");
  const io::Fd source = open_regular_file(source_path.string());
  if (!source.valid()) return std::nullopt;
  // Only the first bytes decide the name; the rest is read only when no copy exists yet.
  std::array<uint8_t, 4> head{};
  const io::SysResult<size_t> got = io::read_all_at(source.get(), 0, head);
  if (!got.ok()) return std::nullopt;
  const std::string name = std::to_string(number) + "." + picture_type({head.data(), got.value});

  // The pictures folder and the file are opened relative to the asset folder, neither
  // followed when it is a link, so nothing is written outside the asset folder.
  const int made = io::make_folders(*assets.asset_dir);
  const io::Fd asset_dir(::open(assets.asset_dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!asset_dir.valid()) {
    folder_failed(assets, *assets.asset_dir, made != 0 ? made : errno);
    return std::nullopt;
  }
  if (::mkdirat(asset_dir.get(), "pictures", 0777) != 0 && errno != EEXIST) {
    folder_failed(assets, *assets.asset_dir + "/pictures", errno);
    return std::nullopt;
  }
  const io::Fd pictures(
      ::openat(asset_dir.get(), "pictures", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!pictures.valid()) {
    folder_failed(assets, *assets.asset_dir + "/pictures", errno);
    return std::nullopt;
  }
  io::Fd target(::openat(pictures.get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) {
    // An earlier text copied the same picture: that file stays and is linked again.
    if (errno == EEXIST) return name;
    return std::nullopt;
  }
  if (io::copy_to_end(source.get(), target.get()) != 0 || target.close() != 0) {
    ::unlinkat(pictures.get(), name.c_str(), 0);
    return std::nullopt;
  }
  return name;
}

}  // namespace tavrik::texts
