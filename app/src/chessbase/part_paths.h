// Where the parts of a ChessBase database are: beside a loose database's index, or under
// their bare extensions in the folder an archive was unpacked into.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::chessbase {

// The kind of input, from the path's last bytes (lower case only): ".2cbv", ".cbv",
// ".2cbh", and anything else (".cbh") a loose classic database.
enum class CbInputKind { classic_loose, classic_archive, twocb_loose, twocb_archive };
CbInputKind chessbase_input_kind(std::string_view path);

inline bool is_archive(CbInputKind kind) {
  return kind == CbInputKind::classic_archive || kind == CbInputKind::twocb_archive;
}

// The path of a part given by its extension ("2cbg", "cbp", ...).
using PartPathFn = std::function<std::string(std::string_view extension)>;

// An index extension ("cbh", "2cbh") gives the index path itself; any other the index
// path with its extension replaced (x/Base.2cbh and "2cbg" give x/Base.2cbg).
PartPathFn part_path_beside_index(std::string index_path);

// <folder>/<extension>.
PartPathFn part_path_in_temp_dir(std::string folder);

// Every part a loose database may have, beside its index (the index itself included);
// none for an archive.
std::vector<std::string> loose_part_paths(const std::string& input);

// A folder the import reads its pictures and companion files from, or writes its texts and
// assets into, with how a refusal names it ("picture folder", ...).
struct ImportFolder {
  std::string path;
  const char* what;
};

// Beside a loose index its picture and HTML companion folders (x/Base.bmp, x/Base.html);
// with an output folder also <output>/text and <output>/assets.
std::vector<ImportFolder> import_folders(const std::string& input,
                                         const std::optional<std::string>& output_dir);

// Deletes <folder>/<name> for each name; failures are ignored.
void remove_extracted_parts(const std::string& folder, const std::vector<std::string>& names);

}  // namespace tavrik::chessbase
