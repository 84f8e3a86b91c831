// Owning handles of libzip's archive and member objects.
#pragma once

#include <zip.h>

#include <memory>

namespace tavrik::io {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipMember = std::unique_ptr<zip_file_t, ZipFileClose>;

}  // namespace tavrik::io
