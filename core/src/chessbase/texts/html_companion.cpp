#include "chessbase/texts/html_companion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "io/file.h"
#include "text/utf8.h"

namespace tavrik::texts {

namespace {

std::filesystem::path companion_path(const std::string& index_path) {
  return std::filesystem::path(index_path).replace_extension("html");
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The file to read for one companion entry: the entry itself when it is a regular file, or
// a link's resolved target when that lies inside the companion folder.
std::optional<std::string> source_of(const std::string& entry, const std::string& real_companion) {
  const io::SysResult<io::FileStatus> st = io::status(entry, io::Links::refuse);
  if (!st.ok()) return std::nullopt;
  if (st.value.type == io::FileType::regular) return entry;
  if (st.value.type != io::FileType::link) return std::nullopt;
  const std::optional<std::string> target = real_path(entry);
  if (!target || !target->starts_with(real_companion + "/")) return std::nullopt;
  return target;
}

void copy_one(const std::string& source, const std::string& destination) {
  // O_NOFOLLOW on both ends: the source was checked above and must not turn into a link.
  io::SysResult<io::Fd> opened = io::open_read(source, io::Links::refuse);
  if (!opened.ok()) return;
  const io::Fd in = std::move(opened.value);
  const io::SysResult<io::FileStatus> st = io::status(in.get());
  if (!st.ok() || st.value.type != io::FileType::regular) return;
  io::SysResult<io::Fd> out = io::create_file(destination, io::Create::keep);
  if (!out.ok()) return;
  // An output never overwrites its input (an asset folder that is the companion itself).
  const io::SysResult<io::FileIdentity> out_id = io::identity(out.value.get());
  if (!out_id.ok() || st.value.id == out_id.value) return;
  if (::ftruncate(out.value.get(), 0) != 0) return;
  if (io::copy_to_end(in.get(), out.value.get()) != 0) return;
  (void)::fchmod(out.value.get(), st.value.permissions);
  (void)out.value.close();
}

}  // namespace

std::optional<std::string> copy_html_companion(const std::string& index_path,
                                               const std::optional<std::string>& asset_folder) {
  const std::filesystem::path companion = companion_path(index_path);
  if (!io::is_folder(companion.string())) return std::nullopt;
  const std::string name = utf8_lossy(companion.filename().string());
  if (!asset_folder) return name;
  (void)io::make_folders(*asset_folder);
  const std::optional<std::string> real_companion = real_path(companion.string());
  if (!real_companion) return name;
  for (const std::string& file : io::list_folder(companion.string()).value) {
    const std::optional<std::string> source =
        source_of((companion / file).string(), *real_companion);
    if (source) copy_one(*source, *asset_folder + "/" + file);
  }
  return name;
}

std::optional<std::string> find_html_companion(const std::string& index_path,
                                               const std::optional<std::string>& companion_name) {
  if (companion_name) return std::nullopt;
  return utf8_lossy(companion_path(index_path).filename().string());
}

}  // namespace tavrik::texts
