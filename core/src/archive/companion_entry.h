// Archive members that belong to a folder beside the database: pictures ("<x>.bmp\<file>")
// and the HTML companion ("<x>.html\<file>"), with '\' or '/' as separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrik::archive {

struct CompanionEntry {
  std::string folder;  // up to and including the extension: "Base.html"
  std::string file;    // after the separator: "style.css"
};

// Splits at the earliest "<extension>\" or "<extension>/" (extension matched with case).
// Nothing when there is none, or when the file part is empty, "." or "..", or holds '/',
// '\', ':' or a control character, so that a member never names a path outside its folder.
std::optional<CompanionEntry> split_companion_entry(std::string_view name, std::string_view extension);

}  // namespace tavrik::archive
