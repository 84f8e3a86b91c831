/*
 * Opens a ChessBase database as a record source and gives run_import the callback that does so. A
 * 2CB revision is judged first, then a packed input gets a guarded temporary folder.
 * open_chessbase unpacks there or looks beside a loose index, maps the parts through PartMaps and
 * builds the database on the mapped bytes. The maps and the database then pass together into
 * ChessbaseRecords, because the database reads through spans that do not own their bytes.
 */
#include "chessbase/chessbase_import.h"

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "archive/cbv_unpack.h"
#include "archive/temp_folder.h"
#include "archive/twocbv_header.h"
#include "archive/twocbv_unpack.h"
#include "chessbase/asset_folder_warning.h"
#include "chessbase/chessbase_host_lines.h"
#include "chessbase/chessbase_records.h"
#include "chessbase/classic/chessbase_database.h"
#include "chessbase/part_paths.h"
#include "chessbase/texts/html_companion.h"
#include "chessbase/texts/text_context.h"
#include "chessbase/twocb/index_file.h"
#include "chessbase/twocb/twocb_database.h"
#include "import/import_interrupt.h"
#include "import/import_loop.h"
#include "io/file.h"
#include "io/input_file.h"
#include "output/line_output.h"

namespace tavrik {

namespace {

using chessbase::CbInputKind;
using chessbase::PartPathFn;

// The first bytes of a loose index, or of an archive's index member; nothing when they
// cannot be read (the check is then skipped).
std::optional<chessbase::IndexHead> index_head(const std::string& input, CbInputKind kind) {
  if (kind == CbInputKind::twocb_archive) return archive::read_2cbv_index_header(input);
  io::SysResult<io::Fd> in = io::open_read(input);
  if (!in.ok()) return std::nullopt;
  chessbase::IndexHead head{};
  const io::SysResult<size_t> read = io::read_all(in.value.get(), head);
  // A file shorter than the head counts as unreadable, so a partly filled head is never judged.
  if (!read.ok() || read.value < head.size()) return std::nullopt;
  return head;
}

// The maps of one database, kept in the record source beside the database that reads them.
class PartMaps {
 public:
  explicit PartMaps(PartPathFn part) : part_(std::move(part)) {}

  // A part the database cannot do without, read from start to end: "Cannot open {path}:
  // {error}" or "Cannot mmap {path}: {error}" when it cannot be mapped.
  Result<std::span<const uint8_t>> required(const char* extension) {
    // part_ turns an extension into a full path, so this class need not know whether the parts lie
    // in the temporary folder or beside the index.
    Result<io::MemoryMap> map = io::map_input_file(part_(extension));
    if (!map) return map.status();
    io::advise_sequential(*map);
    return keep(std::move(*map));
  }
  // A part that may be missing or unusable: empty then. `sequential`: read start to end.
  std::span<const uint8_t> optional(const char* extension, bool sequential = false) {
    std::optional<io::MemoryMap> map = io::try_mmap(part_(extension));
    // An empty span stands for a missing part, which the caller passes on to the database without
    // a status.
    if (!map) return {};
    if (sequential) io::advise_sequential(*map);
    return keep(std::move(*map));
  }

  // Adds up lengths by path and not from the maps, so it must run while the files still exist;
  // extracted parts are already deleted by then.
  uint64_t bytes(std::initializer_list<const char*> extensions) const {
    uint64_t total = 0;
    for (const char* ext : extensions) total += io::file_len(part_(ext));
    return total;
  }

  // Hands over ownership of the mapped bytes. Spans given out earlier stay valid only as long as
  // the new owner keeps the maps.
  std::vector<io::MemoryMap> release() { return std::move(maps_); }

 private:
  std::span<const uint8_t> keep(io::MemoryMap map) {
    // The bytes stay where they are when the map object moves.
    const std::span<const uint8_t> bytes = map.bytes();
    // The span is taken before this move, which gives the map away. When the vector grows it moves
    // the older maps as well, and their spans hold for the same reason.
    maps_.push_back(std::move(map));
    return bytes;
  }

  PartPathFn part_;
  std::vector<io::MemoryMap> maps_;
};

// Unpacks an archive into the temporary folder (import_chessbase_archive removes it).
Result<archive::CompanionNames> unpack_archive(const std::string& input, CbInputKind kind,
                                               const std::string& temp,
                                               const texts::TextContext& context, bool progress) {
  archive::UnpackRequest request;
  request.archive_path = input;
  request.temp_folder = temp;
  request.asset_folder = context.asset_folder;
  // SIGINT and SIGTERM stop a long unpacking too, not only the games after it.
  request.stop = [] {
    const int signal = import_interrupt();
    // An ok status lets the unpacking go on; a signal becomes the status that ends it.
    return signal == 0 ? Status::ok() : interrupted_status(signal);
  };
  // Without --progress the callback stays unset.
  if (progress) {
    request.progress = [](const archive::UnpackProgress& reached) {
      try_print_stderr_text(decompress_progress_line(reached) + "\n");
    };
  }
  return kind == CbInputKind::classic_archive ? archive::unpack_cbv(request)
                                              : archive::unpack_2cbv(request);
}

// What the opening callback needs, copied out of the configuration before that is moved into
// run_import. temp stays empty for a loose database.
struct OpenSettings {
  std::string input;
  CbInputKind kind = CbInputKind::classic_loose;
  std::string temp;
  std::optional<std::string> output_dir;
  std::optional<std::string> append_to;
  bool progress = false;
};

// Names the outputs, unpacks an archive or finds a loose database's companion, maps the
// parts (deleting the extracted files at once) and builds the database of its generation.
Result<std::unique_ptr<RecordSource>> open_chessbase(const OpenSettings& s) {
  texts::TextContext context;
  // Must come before the unpacking and find_companion: both read context.asset_folder, which
  // nothing else in this function sets.
  texts::name_text_outputs(context, s.output_dir, s.append_to, s.input);
  const uint64_t input_size = io::file_len(s.input);
  const bool twocb = s.kind == CbInputKind::twocb_loose || s.kind == CbInputKind::twocb_archive;
  const bool packed = chessbase::is_archive(s.kind);

  PartPathFn part;
  if (packed) {
    Result<archive::CompanionNames> names =
        unpack_archive(s.input, s.kind, s.temp, context, s.progress);
    // Returning here leaves partly extracted files to the guard in import_chessbase_archive.
    if (!names) return names.status();
    context.picture_folder = s.temp + "/bmp";
    context.companion_name = std::move(names->companion_name);
    context.missing_companion = std::move(names->missing_companion);
    part = chessbase::part_path_in_temp_dir(s.temp);
  } else {
    // For "/db/mega.cbh" this gives "/db/mega.bmp", a folder beside the index; an archive's
    // pictures are under "bmp" in the temporary folder instead.
    context.picture_folder = std::filesystem::path(s.input).replace_extension("bmp").string();
    part = chessbase::part_path_beside_index(s.input);
  }
  chessbase::AssetFolderWarning asset_warning(s.progress);
  // For loose databases only, since unpacking an archive already yields both names. The second
  // call takes the result of the first, so their order matters. The asset folder is made only when
  // a companion was found, and a failure gives the warning but does not stop the import.
  auto find_companion = [&] {
    context.companion_name = texts::copy_html_companion(s.input, context.asset_folder);
    context.missing_companion = texts::find_html_companion(s.input, context.companion_name);
    if (context.companion_name && context.asset_folder) {
      const int error = io::make_folders(*context.asset_folder);
      if (error != 0) asset_warning.report(*context.asset_folder, error);
    }
  };

  // Declared before the database, so that on an early return the database is destroyed before the
  // maps it reads.
  PartMaps maps(part);
  std::unique_ptr<chessbase::ChessbaseSource> database;
  // Stays the archive's own length for packed input; a loose database replaces it below with the
  // sum of its main parts.
  uint64_t bytes_total = input_size;
  if (twocb) {
    if (!packed) find_companion();
    Result<std::span<const uint8_t>> index = maps.required("2cbh");
    if (!index) return index.status();
    Result<std::span<const uint8_t>> games = maps.required("2cbg");
    if (!games) return games.status();
    const std::span<const uint8_t> notes = maps.optional("2cba", true);
    const std::span<const uint8_t> names = maps.optional("2lid");
    // Only after the last part is mapped: a mapping outlives the removal of its file, but a
    // deleted file can no longer be opened by path.
    if (packed) chessbase::remove_extracted_parts(s.temp, {"2cbh", "2cbg", "2cba", "2lid"});
    database = std::make_unique<chessbase::TwoCbDatabase>(
        chessbase::TwoCbFiles{*index, *games, notes, names});
    // With a .2cbh of 100 bytes, a .2cbg of 300 and a .2lid of 50 the total is 450; the .2cba is
    // mapped but not counted.
    if (!packed) bytes_total = maps.bytes({"2cbh", "2cbg", "2lid"});
  } else {
    const std::span<const uint8_t> cbj = maps.optional("cbj", true);
    if (!packed) find_companion();
    Result<std::span<const uint8_t>> cbh = maps.required("cbh");
    if (!cbh) return cbh.status();
    Result<std::span<const uint8_t>> cbg = maps.required("cbg");
    if (!cbg) return cbg.status();
    const std::span<const uint8_t> cbp = maps.optional("cbp");
    const std::span<const uint8_t> cbt = maps.optional("cbt");
    const std::span<const uint8_t> cba = maps.optional("cba", true);
    const std::span<const uint8_t> cbc = maps.optional("cbc");
    const std::span<const uint8_t> cbs = maps.optional("cbs");
    const std::span<const uint8_t> cbe = maps.optional("cbe");
    // As in the other branch, every part has to be mapped by now, the .cbj from the top of the
    // branch included.
    if (packed) {
      chessbase::remove_extracted_parts(
          s.temp, {"cbh", "cbg", "cbp", "cbt", "cba", "cbc", "cbj", "cbs", "cbe"});
    }
    database = std::make_unique<chessbase::ChessbaseDatabase>(
        chessbase::ClassicFiles{*cbh, *cbg, cba, cbj},
        chessbase::EntityMaps{cbp, cbt, cbc, cbs, cbe});
    if (!packed) bytes_total = maps.bytes({"cbh", "cbg", "cbp", "cbt"});
  }
  // asset_warning goes in by value with its flag, so a warning given by find_companion is not
  // repeated while the texts are written.
  return std::unique_ptr<RecordSource>(std::make_unique<chessbase::ChessbaseRecords>(
      maps.release(), std::move(database), std::move(context), asset_warning, s.progress,
      input_size, bytes_total));
}

}  // namespace

std::optional<std::string> chessbase_temp_folder(const std::string& input) {
  if (!chessbase::is_archive(chessbase::chessbase_input_kind(input))) return std::nullopt;
  return archive::temp_folder_path();
}

Status import_chessbase_archive(const std::string& input, ImportConfig config) {
  OpenSettings open;
  open.input = input;
  open.kind = chessbase::chessbase_input_kind(input);
  if (open.kind == CbInputKind::twocb_loose || open.kind == CbInputKind::twocb_archive) {
    // An unreadable head falls through, and opening the database then meets the error. A refused
    // revision returns before the guard exists and before run_import is called.
    if (const auto head = index_head(input, open.kind)) {
      if (const auto refused = chessbase::judge_2cbh_revision(*head)) return unsupported_revision_status(*refused);
    }
  }
  const std::optional<std::string> temp = chessbase_temp_folder(input);
  open.temp = temp.value_or("");
  // An archive's temporary folder goes on every way out of here, an exception's included.
  std::optional<archive::TempFolderGuard> remove_temp;
  // Set only for an archive, because a loose database has no folder to remove. The guard is a
  // local, so it acts after run_import has produced its status.
  if (temp) remove_temp.emplace(*temp);
  open.output_dir = config.output_dir;
  open.append_to = config.append_to;
  open.progress = config.progress;

  ImportRunSettings settings;
  settings.title_path = input;
  // The callback holds open by reference, which is sound because open outlives the call.
  return run_import(std::move(config), settings, [&] { return open_chessbase(open); });
}

}  // namespace tavrik
