// Where a ChessBase import puts its guiding texts and their assets, and how the converted
// texts link to them; built by the import driver, read by the game-and-text loop.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace tavrik::texts {

struct TextContext {
  std::string picture_folder;                    // the database's picture files
  std::string link_prefix;                       // "../../assets/" or "../../assets/<asset name>/"
  std::set<std::string> taken_text_names;        // text file names the --append-to database uses
  std::optional<std::string> text_folder;        // <output>/text
  std::optional<std::string> asset_folder;       // <output>/assets or <output>/assets/<asset name>
  std::optional<std::string> companion_name;     // the HTML companion folder, when it exists
  std::optional<std::string> missing_companion;  // the name it would have had, when it does not
};

// Fills text_folder, asset_folder, link_prefix and taken_text_names. Without `append_to`
// the output is a database of its own. With it, the assets get a folder of their own named
// after the input (a slug, made unique against <append_to>/assets) and the texts avoid the
// file names found one level inside the entries of <append_to>/text.
void name_text_outputs(TextContext& context, const std::optional<std::string>& output_dir,
                       const std::optional<std::string>& append_to, const std::string& input_path);

// The slug of the input's file stem; while <append_to>/assets/<candidate> exists, the next
// of "<slug>-2", "<slug>-3", ...
std::string unique_asset_name(const std::string& append_to, const std::string& input_path);

// The file names one level inside each entry of <append_to>/text; unreadable folders add none.
std::set<std::string> taken_text_names(const std::string& append_to);

}  // namespace tavrik::texts
