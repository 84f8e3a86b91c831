// A loose database's HTML companion folder: the folder beside the index named like it with
// the extension "html" (Base.cbh has Base.html). Its files are copied into the asset folder.
#pragma once

#include <optional>
#include <string>

namespace tavrik::texts {

// When the companion folder exists: with an asset folder, creates that folder and copies
// every regular file of the companion (content and permission bits) into it, replacing
// files of the same name; sub-folders are not copied. A symbolic link is copied only when
// its target lies inside the companion folder, and a link already standing at a
// destination is never followed. Failures of single files are passed over. The result is
// the companion folder's file name; nothing when the folder does not exist.
std::optional<std::string> copy_html_companion(const std::string& index_path,
                                               const std::optional<std::string>& asset_folder);

// Without a companion name: the name the companion would have (Base.html); else nothing.
std::optional<std::string> find_html_companion(const std::string& index_path,
                                               const std::optional<std::string>& companion_name);

}  // namespace tavrik::texts
