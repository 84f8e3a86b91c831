/*
 * Works out from the input path what kind of database it is and where its parts and folders lie.
 * The suffix decides the kind, and the path functions then map a bare extension to a full path, so
 * callers need not know whether the parts are loose or unpacked. Apart from
 * remove_extracted_parts, the code only builds paths and does not check that they exist.
 */
#include "chessbase/part_paths.h"

#include <filesystem>
#include <utility>

#include "io/file.h"

namespace tavrik::chessbase {

// The dot belongs to each suffix, so x.2cbv does not match ".cbv" and the order of the tests does
// not matter.
CbInputKind chessbase_input_kind(std::string_view path) {
  if (path.ends_with(".2cbv")) return CbInputKind::twocb_archive;
  if (path.ends_with(".cbv")) return CbInputKind::classic_archive;
  if (path.ends_with(".2cbh")) return CbInputKind::twocb_loose;
  return CbInputKind::classic_loose;
}

PartPathFn part_path_beside_index(std::string index_path) {
  return [index = std::move(index_path)](std::string_view extension) {
    // The index path is returned untouched, which keeps its own spelling: x/BASE.CBH stays as
    // given, while "cbg" gives x/BASE.cbg.
    if (extension == "cbh" || extension == "2cbh") return index;
    return std::filesystem::path(index).replace_extension(std::string(extension)).string();
  };
}

PartPathFn part_path_in_temp_dir(std::string folder) {
  return [dir = std::move(folder)](std::string_view extension) {
    return dir + "/" + std::string(extension);
  };
}

std::vector<std::string> loose_part_paths(const std::string& input) {
  static constexpr const char* kClassic[] = {"cbh", "cbg", "cbp", "cbt", "cba",
                                             "cbc", "cbj", "cbs", "cbe"};
  static constexpr const char* kTwoCb[] = {"2cbh", "2cbg", "2cba", "2lid"};
  std::vector<std::string> paths;
  const CbInputKind kind = chessbase_input_kind(input);
  if (is_archive(kind)) return paths;
  const PartPathFn part = part_path_beside_index(input);
  if (kind == CbInputKind::twocb_loose) {
    for (const char* ext : kTwoCb) paths.push_back(part(ext));
  } else {
    for (const char* ext : kClassic) paths.push_back(part(ext));
  }
  return paths;
}

std::vector<ImportFolder> import_folders(const std::string& input,
                                         const std::optional<std::string>& output_dir) {
  std::vector<ImportFolder> folders;
  if (!is_archive(chessbase_input_kind(input))) {
    const PartPathFn part = part_path_beside_index(input);
    folders.push_back({part("bmp"), "picture folder"});
    folders.push_back({part("html"), "companion folder"});
  }
  if (output_dir) {
    folders.push_back({*output_dir + "/text", "text folder"});
    folders.push_back({*output_dir + "/assets", "asset folder"});
  }
  return folders;
}

// Each result is dropped so that one failed removal does not stop the rest. The folder itself
// stays.
void remove_extracted_parts(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) (void)io::remove(folder + "/" + name);
}

}  // namespace tavrik::chessbase
