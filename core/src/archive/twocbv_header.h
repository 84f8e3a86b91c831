// The start of a .2cbv archive's index member, for the revision check and the quick count.
#pragma once

#include <optional>
#include <string>

#include "chessbase/twocb/index_file.h"

namespace tavrik::archive {

// First 20 bytes of the first member (in archive order) whose name, lower-cased, ends in
// ".2cbh" and that can be opened. Nothing when the archive cannot be read, no member
// qualifies, or the chosen member is shorter than 20 bytes. Reports nothing.
std::optional<chessbase::IndexHead> read_2cbv_index_header(const std::string& path);

}  // namespace tavrik::archive
