#include "chessbase/chessbase_import.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "archive/cbv_unpack.h"
#include "archive/html_companion.h"
#include "archive/temp_folder.h"
#include "archive/text_context.h"
#include "archive/twocbv_header.h"
#include "archive/twocbv_unpack.h"
#include "chessbase/chessbase_loop.h"
#include "chessbase/classic/chessbase_database.h"
#include "chessbase/part_paths.h"
#include "chessbase/twocb/index_file.h"
#include "chessbase/twocb/twocb_database.h"
#include "fs/file_access.h"
#include "import/import_interrupt.h"
#include "io/file.h"
#include "native/error_log.h"
#include "native/manifest.h"
#include "native/native_database.h"
#include "native/results_summary.h"
#include "native/writer_thread.h"
#include "output/line_output.h"
#include "process_exit.h"

namespace tavrik {

namespace {

using chessbase::CbInputKind;
using chessbase::PartPathFn;

// The first bytes of a loose index, or of an archive's index member; nothing when they
// cannot be read (the check is then skipped).
std::optional<std::array<uint8_t, chessbase::kIndexHeadSize>> index_head(const std::string& input,
                                                                         CbInputKind kind) {
  if (kind == CbInputKind::twocb_archive) return archive::read_2cbv_index_header(input);
  io::SysResult<io::Fd> in = io::open_read(input);
  if (!in.ok()) return std::nullopt;
  std::array<uint8_t, chessbase::kIndexHeadSize> head{};
  const io::SysResult<size_t> read = io::read_all(in.value.get(), head);
  if (!read.ok() || read.value < head.size()) return std::nullopt;
  return head;
}

std::span<const uint8_t> bytes_of(const std::optional<FileMapping>& map) {
  return map ? map->bytes() : std::span<const uint8_t>();
}

void advise(const std::optional<FileMapping>& map) {
  if (map) advise_sequential(*map);
}

// The maps of one database; they outlive the database object built over them.
struct ClassicMaps {
  std::optional<FileMapping> cbj, cbp, cbt, cba, cbc, cbs, cbe;
  FileMapping cbh, cbg;
};

struct TwoCbMaps {
  FileMapping index, games;
  std::optional<FileMapping> annotations, names;
};

// Unpacks an archive into the temporary folder (which every exit from now on removes)
// and gives the companion names it found.
archive::CompanionNames unpack_archive(const std::string& input, CbInputKind kind,
                                       const std::string& temp, const archive::TextContext& context,
                                       bool progress) {
  remove_folder_at_exit(temp);
  archive::UnpackRequest request;
  request.archive_path = input;
  request.temp_folder = temp;
  request.asset_folder = context.asset_folder;
  if (progress) {
    request.progress = [](std::string_view line) {
      try_print_stderr_text(std::string(line) + "\n");
    };
  }
  Result<archive::CompanionNames> unpacked = kind == CbInputKind::classic_archive
                                                 ? archive::unpack_cbv(request)
                                                 : archive::unpack_2cbv(request);
  exit_on_failure(unpacked.status());
  return std::move(*unpacked);
}

void map_classic_rest(ClassicMaps& maps, const PartPathFn& part) {
  maps.cbh = mmap_or_exit(part("cbh"));
  maps.cbg = mmap_or_exit(part("cbg"));
  maps.cbp = try_mmap(part("cbp"));
  maps.cbt = try_mmap(part("cbt"));
  maps.cba = try_mmap(part("cba"));
  maps.cbc = try_mmap(part("cbc"));
  maps.cbs = try_mmap(part("cbs"));
  maps.cbe = try_mmap(part("cbe"));
}

void map_twocb(TwoCbMaps& maps, const PartPathFn& part) {
  maps.index = mmap_or_exit(part("2cbh"));
  maps.games = mmap_or_exit(part("2cbg"));
  maps.annotations = try_mmap(part("2cba"));
  maps.names = try_mmap(part("2lid"));
}

uint64_t loose_bytes(const PartPathFn& part, std::initializer_list<const char*> extensions) {
  uint64_t total = 0;
  for (const char* ext : extensions) total += file_len(part(ext));
  return total;
}

bool assets_written(const archive::TextContext& context) {
  if (context.companion_name) return true;
  if (!context.asset_folder) return false;
  std::error_code ec;
  return std::filesystem::is_directory(*context.asset_folder + "/pictures", ec);
}

}  // namespace

Status import_chessbase_archive(const std::string& input, ImportConfig config) {
  const CbInputKind kind = chessbase::chessbase_input_kind(input);
  if (kind == CbInputKind::twocb_loose || kind == CbInputKind::twocb_archive) {
    if (const auto head = index_head(input, kind)) {
      if (Status judged = chessbase::judge_2cbh_revision(*head); !judged.is_ok()) return judged;
    }
  }

  Result<std::optional<WriterSetup>> setup = open_native_database(config);
  if (!setup) return setup.status();
  WriterHandle writer = spawn_writer(std::move(*setup));
  take_import_interrupts();
  const auto start_time = std::chrono::steady_clock::now();
  ErrorLog log = open_error_log(config.error_log, config.error_log_limit);

  archive::TextContext context;
  archive::name_text_outputs(context, config.output_dir, config.append_to, input);
  chessbase::CbImportState state(config.game_id_offset);
  const uint64_t input_size = file_len(input);

  const std::string temp = archive::temp_folder_path();
  PartPathFn part;
  switch (kind) {
    case CbInputKind::twocb_archive:
    case CbInputKind::classic_archive: {
      archive::CompanionNames names = unpack_archive(input, kind, temp, context, config.progress);
      context.picture_folder = temp + "/bmp";
      context.companion_name = std::move(names.companion_name);
      context.missing_companion = std::move(names.missing_companion);
      part = chessbase::part_path_in_temp_dir(temp);
      break;
    }
    case CbInputKind::twocb_loose:
    case CbInputKind::classic_loose:
      context.picture_folder = std::filesystem::path(input).replace_extension("bmp").string();
      part = chessbase::part_path_beside_index(input);
      break;
  }
  if (const int signal = import_interrupt()) end_interrupted_import(std::move(writer), signal);

  uint64_t bytes_read = input_size;
  if (kind == CbInputKind::twocb_archive || kind == CbInputKind::twocb_loose) {
    if (kind == CbInputKind::twocb_loose) {
      context.companion_name = archive::copy_html_companion(input, context.asset_folder);
      context.missing_companion = archive::find_html_companion(input, context.companion_name);
    }
    TwoCbMaps maps;
    map_twocb(maps, part);
    if (kind == CbInputKind::twocb_archive)
      chessbase::remove_extracted_parts(temp, {"2cbh", "2cbg", "2cba", "2lid"});
    advise_sequential(maps.index);
    advise_sequential(maps.games);
    advise(maps.annotations);
    const chessbase::TwoCbDatabase database(
        chessbase::TwoCbFiles{maps.index.bytes(), maps.games.bytes(), bytes_of(maps.annotations),
                              bytes_of(maps.names)},
        [](const std::string& line) { try_print_stderr_text(line + "\n"); });
    chessbase::import_chessbase_database(database, config, context, state, writer, log, input_size);
    if (kind == CbInputKind::twocb_loose) bytes_read = loose_bytes(part, {"2cbh", "2cbg", "2lid"});
  } else {
    ClassicMaps maps;
    maps.cbj = try_mmap(part("cbj"));
    if (kind == CbInputKind::classic_loose) {
      context.companion_name = archive::copy_html_companion(input, context.asset_folder);
      context.missing_companion = archive::find_html_companion(input, context.companion_name);
    }
    map_classic_rest(maps, part);
    if (kind == CbInputKind::classic_archive) {
      chessbase::remove_extracted_parts(
          temp, {"cbh", "cbg", "cbp", "cbt", "cba", "cbc", "cbj", "cbs", "cbe"});
    }
    advise_sequential(maps.cbh);
    advise_sequential(maps.cbg);
    advise(maps.cba);
    advise(maps.cbj);
    const chessbase::ChessbaseDatabase database(
        chessbase::ClassicFiles{maps.cbh.bytes(), maps.cbg.bytes(), bytes_of(maps.cba),
                                bytes_of(maps.cbj)},
        chessbase::EntityMaps{bytes_of(maps.cbp), bytes_of(maps.cbt), bytes_of(maps.cbc),
                              bytes_of(maps.cbs), bytes_of(maps.cbe)});
    chessbase::import_chessbase_database(database, config, context, state, writer, log, input_size);
    if (kind == CbInputKind::classic_loose)
      bytes_read = loose_bytes(part, {"cbh", "cbg", "cbp", "cbt"});
  }
  // The maps are released here, with the database objects that read them.

  log_issues(log, state.issues);
  write_issue_summary(log, state.games, state.errors, state.truncated);
  const std::optional<std::string> title = file_stem_title(input);
  const bool assets = assets_written(context);
  if (!state.game_rows.empty()) chessbase::send_chessbase_batch(writer, state);
  // The setup it returns is dropped here, closing the database.
  if (const Status joined = join_writer(std::move(writer)).status(); !joined.is_ok()) return joined;
  if (const int signal = import_interrupt()) exit_interrupted(signal);
  if (config.output_dir) write_manifest(*config.output_dir, assets, title);
  print_results(state.games, state.moves, state.errors, state.truncated, bytes_read,
                config.output_dir, start_time, config.progress);
  if (is_archive(kind)) {
    archive::remove_temp_folder(temp);
    remove_folder_at_exit("");
  }
  return Status::ok();
}

}  // namespace tavrik
