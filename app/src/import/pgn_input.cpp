#include "import/pgn_input.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "import/path_case.h"
#include "process_exit.h"

namespace tavrik {

namespace {

class FdSource final : public ByteSource {
 public:
  FdSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdSource() override {
    if (owned_) ::close(fd_);
  }
  ReadResult read(char* buf, size_t n) override {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return {static_cast<size_t>(got), std::nullopt};
    const int err = errno;
    return {0, ReadError{err, std::strerror(err)}};
  }

 private:
  int fd_;
  bool owned_;
};

class ZipMemberSource final : public ByteSource {
 public:
  ZipMemberSource(zip_t* archive, zip_file_t* member) : archive_(archive), member_(member) {}
  ~ZipMemberSource() override {
    zip_fclose(member_);
    zip_discard(archive_);
  }
  ReadResult read(char* buf, size_t n) override {
    const zip_int64_t got = zip_fread(member_, buf, n);
    if (got >= 0) return {static_cast<size_t>(got), std::nullopt};
    return {0, ReadError{0, zip_error_strerror(zip_file_get_error(member_))}};
  }

 private:
  zip_t* archive_;
  zip_file_t* member_;
};

std::string zip_open_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The first member that is a file: folder entries (names ending in '/') are passed over,
// since a folder first in the directory would otherwise import nothing.
std::unique_ptr<ByteSource> open_zip_member(const std::string& path, int fd) {
  zip_source_t* src = nullptr;
  zip_error_t error;
  zip_error_init(&error);
  src = zip_source_filep_create(fdopen(fd, "rb"), 0, -1, &error);
  if (src == nullptr) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    fail(1, "Cannot read zip " + path + ": " + text);
  }
  zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(src);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    fail(1, "Cannot read zip " + path + ": " + text);
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name != nullptr) {
      const size_t len = std::strlen(name);
      if (len > 0 && name[len - 1] == '/') continue;
    }
    zip_file_t* member = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (member == nullptr) {
      // The member is there but cannot be read (encrypted, or a method the library lacks).
      const std::string text = zip_error_strerror(zip_get_error(archive));
      const char* shown = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
      std::string member_name = std::to_string(i);
      if (shown != nullptr) member_name = shown;
      zip_discard(archive);
      fail(1, "Cannot read zip member " + member_name + " of " + path + ": " + text);
    }
    return std::make_unique<ZipMemberSource>(archive, member);
  }
  zip_discard(archive);
  fail(1, "Empty zip " + path + ": " + zip_open_error_text(ZIP_ER_NOENT));
}

}  // namespace

bool is_zip_path(const std::string& path) {
  const std::string lower = lower_case_path(path);
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".zip") == 0;
}

std::unique_ptr<ByteSource> open_pgn_input(const std::optional<std::string>& path) {
  if (!path) return std::make_unique<FdSource>(STDIN_FILENO, false);
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    fail(1, "Cannot open " + *path + ": " + std::strerror(err));
  }
  if (is_zip_path(*path)) return open_zip_member(*path, fd);
  return std::make_unique<FdSource>(fd, true);
}

}  // namespace tavrik
