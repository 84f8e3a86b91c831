// Lower-casing of paths for the choice of reader: whole-text Unicode lower case; bytes
// that are not valid UTF-8 stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace tavrik {

std::string lower_case_path(std::string_view path);

}  // namespace tavrik
