// A read-only handle on a .2cbv (ZIP) archive. One handle serves one thread.
#pragma once

#include <string>

#include "base/status.h"
#include "io/zip_handles.h"

namespace tavrik::archive {

using io::ZipArchive;
using io::ZipMember;

// "Cannot open 2CBV archive {path}: {system error}" when the file cannot be opened,
// "Cannot read 2CBV archive {path}: {zip error}" when its central directory cannot be read.
Result<ZipArchive> open_2cbv(const std::string& path);

}  // namespace tavrik::archive
