// Whether two paths name one file (same device and inode), so that an output is never
// opened over an input.
#pragma once

#include <string>

namespace tavrik {

// False when either path cannot be stat'ed (a file that does not exist is no input).
bool same_file(const std::string& a, const std::string& b);

}  // namespace tavrik
