// What the rich-text converter is told of a text's pictures: where they come from, where
// their copies go and how its links name them.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavrik::texts {

struct AssetContext {
  std::string picture_dir;               // folder of the database's picture files
  std::optional<std::string> asset_dir;  // absent: pictures are not copied
  std::string link_prefix;               // put before every picture link
  // Told when the asset folder or its pictures folder cannot be made (the folder and the
  // errno); the picture then yields nothing as any other failure does.
  std::function<void(const std::string& folder, int error)> on_folder_error = {};
};

}  // namespace tavrik::texts
