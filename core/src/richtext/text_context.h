// What the import loop tells the rich-text converter about the text's surroundings: where
// pictures come from and go to, and the text's tournament for the links it writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrik::richtext {

struct AssetContext {
  std::string picture_dir;               // folder of the database's picture files
  std::optional<std::string> asset_dir;  // absent: pictures are not copied
  std::string link_prefix;               // put before every picture link
  // Told when the asset folder or its pictures folder cannot be made (the folder and the
  // errno); the picture then yields nothing as any other failure does.
  std::function<void(const std::string& folder, int error)> on_folder_error = {};
};

struct TextTournament {
  std::optional<std::string> title;  // absent also when empty
  std::optional<std::string> place;
  std::optional<uint32_t> year;      // absent without a date or with year 0
};

}  // namespace tavrik::richtext
