// A read-only handle on a .2cbv (ZIP) archive. One handle serves one thread.
#pragma once

#include <zip.h>

#include <memory>
#include <string>

#include "base/status.h"

namespace tavrik::archive {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipMember = std::unique_ptr<zip_file_t, ZipFileClose>;

// "Cannot open 2CBV archive {path}: {system error}" when the file cannot be opened,
// "Cannot read 2CBV archive {path}: {zip error}" when its central directory cannot be read.
Result<ZipArchive> open_2cbv(const std::string& path);

}  // namespace tavrik::archive
