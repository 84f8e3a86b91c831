/*
 * Writes an opening book as 16-byte Polyglot records, in the order given. A new or regular file is
 * built under a temporary name and then renamed over the target, so the old book stays in place
 * until the new one is complete. For a device, or a link that cannot be resolved, the records go
 * straight to the path instead. Polyglot readers search by key, so the caller has to pass the
 * entries sorted by key.
 */
#include "polyglot/book_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "io/file.h"

namespace tavrik {

// Numbers go high byte first: move 0x1234 gives 0x12 in r[8] and 0x34 in r[9]. The last four
// bytes, the format's learn field, stay zero.
std::array<uint8_t, 16> encode_polyglot_entry(const BookEntry& e) {
  std::array<uint8_t, 16> r{};
  for (int i = 0; i < 8; ++i) r[i] = static_cast<uint8_t>(e.key >> (56 - 8 * i));
  r[8] = static_cast<uint8_t>(e.move >> 8);
  r[9] = static_cast<uint8_t>(e.move);
  r[10] = static_cast<uint8_t>(e.weight >> 8);
  r[11] = static_cast<uint8_t>(e.weight);
  return r;
}

namespace {

// Writes every record through an 8 KiB buffer and closes fd; a failure holds the error text.
Status write_records(io::Fd fd, const std::vector<BookEntry>& entries) {
  uint8_t buf[8192];
  size_t used = 0;
  for (const BookEntry& e : entries) {
    // 512 records fill the buffer exactly; what remains goes out after the loop.
    if (used + 16 > sizeof buf) {
      if (const int error = io::write_all(fd.get(), {buf, used})) {
        return Status::internal_error(io::error_text(error));
      }
      used = 0;
    }
    const auto rec = encode_polyglot_entry(e);
    std::memcpy(buf + used, rec.data(), rec.size());
    used += rec.size();
  }
  if (const int error = io::write_all(fd.get(), {buf, used})) {
    return Status::internal_error(io::error_text(error));
  }
  // Some file systems report a failed write only at close, so this result counts too.
  if (const int error = fd.close()) return Status::internal_error(io::error_text(error));
  return Status::ok();
}

Status write_in_place(const std::string& path, const std::vector<BookEntry>& entries) {
  io::SysResult<io::Fd> out = io::create_file(path, io::Create::truncate, io::Links::follow);
  if (!out.ok()) return Status::internal_error(io::error_text(out.error));
  return write_records(std::move(out.value), entries);
}

}  // namespace

Status write_polyglot_book(const std::string& path, const std::vector<BookEntry>& entries) {
  std::string target = path;
  io::SysResult<io::FileStatus> st = io::status(path, io::Links::refuse);
  const bool exists = st.ok();
  if (exists && st.value.type == io::FileType::link) {
    // Replace the file the link names, not the link.
    char resolved[PATH_MAX];
    // Fails, for example, when the link's target is missing; the write then goes through the link
    // itself.
    if (!::realpath(path.c_str(), resolved)) return write_in_place(path, entries);
    // Read again so that the type and permissions used below belong to the real file, not the
    // link.
    st = io::status(resolved);
    if (!st.ok()) return write_in_place(path, entries);
    target = resolved;
  }
  // Devices, pipes and the like are written as they are; renaming over them would
  // replace the node itself.
  if (exists && st.value.type != io::FileType::regular) return write_in_place(target, entries);

  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp;
  io::Fd fd;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    // The name stays in the target's directory because a rename cannot cross file systems. For
    // books/main.bin, process 4321 and the first attempt it is books/.main.bin.4321.0.tmp.
    temp = dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp";
    io::SysResult<io::Fd> created = io::create_file(temp, io::Create::exclusive, io::Links::follow);
    // A name already taken leads to the next number; any other error ends the search at once.
    if (!created.ok() && created.error != EEXIST)
      return Status::internal_error(io::error_text(created.error));
    error = created.error;
    fd = std::move(created.value);
  }
  if (!fd.valid()) return Status::internal_error(io::error_text(error));
  // The rewritten book keeps the permission bits of the one it replaces.
  if (exists) ::fchmod(fd.get(), st.value.permissions);
  if (Status written = write_records(std::move(fd), entries); !written.is_ok()) {
    (void)io::remove(temp);
    return written;
  }
  if (const int renamed = io::rename(temp, target)) {
    (void)io::remove(temp);
    return Status::internal_error(io::error_text(renamed));
  }
  return Status::ok();
}

}  // namespace tavrik
