/*
 * Splits a member name where an extension is directly followed by a separator, and rejects
 * unsuitable file parts.
 */
#include "archive/companion_entry.h"

namespace tavrik::archive {

namespace {

// C0 controls and DEL are single bytes; C1 controls (U+0080-U+009F) are C2 80..C2 9F.
bool safe_file_part(std::string_view file) {
  if (file.empty() || file == "." || file == "..") return false;
  for (size_t i = 0; i < file.size(); ++i) {
    const auto c = static_cast<unsigned char>(file[i]);
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < file.size()) {
      const auto next = static_cast<unsigned char>(file[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<CompanionEntry> split_companion_entry(std::string_view name, std::string_view extension) {
  // In "a.html.html\x.css" the first match is followed by a dot and passed over; the second one
  // splits the name.
  for (size_t at = name.find(extension); at != std::string_view::npos; at = name.find(extension, at + 1)) {
    const size_t sep = at + extension.size();
    if (sep >= name.size() || (name[sep] != '\\' && name[sep] != '/')) continue;
    const std::string_view file = name.substr(sep + 1);
    // A rejected file part ends the search: "a.bmp\b.bmp\c" gives nothing, because its file part
    // "b.bmp\c" holds a separator.
    if (!safe_file_part(file)) return std::nullopt;
    return CompanionEntry{std::string(name.substr(0, sep)), std::string(file)};
  }
  return std::nullopt;
}

}  // namespace tavrik::archive
