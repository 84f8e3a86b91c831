// The first file member of a ZIP archive read as a byte source (the PGN of a .zip).
#pragma once

#include <memory>
#include <string>

#include "base/status.h"
#include "io/byte_source.h"
#include "io/file.h"

namespace tavrik::io {

// Opens the archive behind `fd` (named `path` in messages) and its first member that is a
// file: folder entries (names ending in '/') are passed over, since a folder first in the
// directory would otherwise import nothing. Input errors: "Cannot read zip {path}: ...",
// "Cannot read zip member {name} of {path}: ..." for a member the library cannot open
// (encrypted, or a method it lacks), "Empty zip {path}: ...".
Result<std::unique_ptr<ByteSource>> open_first_zip_member(const std::string& path, Fd fd);

}  // namespace tavrik::io
