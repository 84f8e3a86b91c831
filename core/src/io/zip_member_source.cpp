/*
 * Reads the first member of a ZIP archive that is no folder as a stream of bytes.
 * open_first_zip_member wraps the descriptor in a libzip source, opens the archive on it and picks
 * the member; ZipMemberSource then owns both handles and decompresses as it is read. Failures
 * become a Status text while opening and a ReadError while reading.
 */
#include "io/zip_member_source.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "io/zip_handles.h"

namespace tavrik::io {
namespace {

class ZipMemberSource final : public ByteSource {
 public:
  ZipMemberSource(ZipArchive archive, ZipMember member) : archive_(std::move(archive)), member_(std::move(member)) {}
  ReadResult read(char* buf, size_t n) override {
    // zip_fread gives -1 on failure and 0 at the member's end.
    const zip_int64_t got = zip_fread(member_.get(), buf, n);
    if (got >= 0) return {static_cast<size_t>(got), std::nullopt};
    return {0, ReadError{0, zip_error_strerror(zip_file_get_error(member_.get()))}};
  }

 private:
  // The member closes before its archive.
  ZipArchive archive_;
  ZipMember member_;
};

std::string zip_open_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

Result<std::unique_ptr<ByteSource>> open_first_zip_member(const std::string& path, Fd fd) {
  zip_error_t error;
  zip_error_init(&error);
  // release() hands the descriptor to the FILE, so that it is not closed twice; start 0 and length
  // -1 cover the whole file.
  zip_source_t* src = zip_source_filep_create(fdopen(fd.release(), "rb"), 0, -1, &error);
  if (src == nullptr) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Status::input_error("Cannot read zip " + path + ": " + text);
  }
  ZipArchive archive(zip_open_from_source(src, ZIP_RDONLY, &error));
  if (!archive) {
    // An archive takes over the source only when it opens; after a failure the source is still
    // ours to free.
    zip_source_free(src);
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Status::input_error("Cannot read zip " + path + ": " + text);
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (name != nullptr) {
      const size_t len = std::strlen(name);
      // With "games/" first and "games/a.pgn" second, index 1 is opened. A member without a name
      // counts as a file.
      if (len > 0 && name[len - 1] == '/') continue;
    }
    ZipMember member(zip_fopen_index(archive.get(), index, 0));
    if (!member) {
      const std::string text = zip_error_strerror(zip_get_error(archive.get()));
      const char* shown = zip_get_name(archive.get(), index, 0);
      const std::string member_name = shown != nullptr ? std::string(shown) : std::to_string(i);
      return Status::input_error("Cannot read zip member " + member_name + " of " + path + ": " + text);
    }
    return std::unique_ptr<ByteSource>(new ZipMemberSource(std::move(archive), std::move(member)));
  }
  return Status::input_error("Empty zip " + path + ": " + zip_open_error_text(ZIP_ER_NOENT));
}

}  // namespace tavrik::io
