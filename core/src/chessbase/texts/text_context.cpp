/*
 * Decides the output folders, the link prefix and the file names to avoid, all stored in the
 * caller's TextContext. An import into a database of its own uses the plain assets folder. When
 * appending, the input's slug is tested against the assets already there, and the same name then
 * goes into both the folder and the link prefix, so links and files agree.
 */
#include "chessbase/texts/text_context.h"

#include <filesystem>
#include <vector>

#include "chessbase/texts/slugify.h"
#include "io/file.h"
#include "text/utf8.h"

namespace tavrik::texts {

namespace {

bool metadata_readable(const std::string& path) { return io::status(path).ok(); }

// The names in `folder`; none when it cannot be listed.
std::vector<std::string> entries_of(const std::string& folder) {
  return io::list_folder(folder).value;
}

}  // namespace

std::string unique_asset_name(const std::string& append_to, const std::string& input_path) {
  const std::filesystem::path input(input_path);
  // An input path ending in a slash has no file name; its empty stem becomes "untitled" in
  // slugify.
  const std::string stem = input.has_filename() ? utf8_lossy(input.stem().string()) : std::string();
  const std::string slug = slugify(stem);
  const std::string assets = append_to + "/assets/";
  std::string candidate = slug;
  // With "base" and "base-2" present the result is "base-3".
  for (uint64_t n = 2; metadata_readable(assets + candidate); ++n)
    candidate = slug + "-" + std::to_string(n);
  return candidate;
}

std::set<std::string> taken_text_names(const std::string& append_to) {
  std::set<std::string> names;
  const std::string text = append_to + "/text";
  for (const std::string& entry : entries_of(text)) {
    for (const std::string& file : entries_of(text + "/" + entry)) names.insert(utf8_lossy(file));
  }
  return names;
}

void name_text_outputs(TextContext& context, const std::optional<std::string>& output_dir,
                       const std::optional<std::string>& append_to, const std::string& input_path) {
  // Cleared first, so a reused context keeps no folder from an earlier call without output_dir.
  context.text_folder.reset();
  context.asset_folder.reset();
  if (output_dir) context.text_folder = *output_dir + "/text";
  if (!append_to) {
    if (output_dir) context.asset_folder = *output_dir + "/assets";
    context.link_prefix = "../../assets/";
    context.taken_text_names.clear();
    return;
  }
  const std::string asset_name = unique_asset_name(*append_to, input_path);
  if (output_dir) context.asset_folder = *output_dir + "/assets/" + asset_name;
  context.link_prefix = "../../assets/" + asset_name + "/";
  context.taken_text_names = taken_text_names(*append_to);
}

}  // namespace tavrik::texts
