/*
 * Opens an archive in two steps, file first and ZIP directory second, so that each kind of failure
 * gets its own message.
 */
#include "archive/zip_archive.h"

#include "io/file.h"

namespace tavrik::archive {

Result<ZipArchive> open_2cbv(const std::string& path) {
  io::SysResult<io::Fd> file = io::open_read(path);
  if (!file.ok()) return Status::input_error("Cannot open 2CBV archive " + path + ": " + io::error_text(file.error));
  int code = 0;
  // The descriptor is taken over only on success; after a failure it still belongs to `file`.
  zip_t* z = zip_fdopen(file.value.get(), ZIP_RDONLY, &code);
  if (z == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied before zip_error_fini, which frees what the error holds.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Status::input_error("Cannot read 2CBV archive " + path + ": " + text);
  }
  file.value.release();  // the archive owns the descriptor now
  return ZipArchive(z);
}

}  // namespace tavrik::archive
