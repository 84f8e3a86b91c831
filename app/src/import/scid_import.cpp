#include "import/scid_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "fs/file_access.h"
#include "import/import_interrupt.h"
#include "native/error_log.h"
#include "native/game_batch.h"
#include "native/game_ids.h"
#include "native/manifest.h"
#include "native/native_database.h"
#include "native/results_summary.h"
#include "native/writer_thread.h"
#include "output/line_output.h"
#include "process_exit.h"
#include "scid/process_scid_game.h"
#include "scid/scid4_index.h"
#include "scid/scid4_name_base.h"
#include "scid/scid5_index.h"
#include "scid/scid5_name_base.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

std::vector<uint8_t> read_or_exit(const std::string& path, const char* what) {
  io::SysResult<std::vector<uint8_t>> read = io::read_file(path);
  if (!read.ok())
    fail(1, std::string("Cannot read ") + what + " file: " + io::error_text(read.error));
  return std::move(read.value);
}

void require_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) fail(1, "Required file not found: " + path);
}

void send_rows(WriterHandle& writer, ScidImportState& state) {
  GameBatch batch;
  batch.game_rows = std::move(state.game_rows);
  batch.annotation_rows = std::move(state.annotation_rows);
  state.start_batch();
  hand_off_batch(writer, std::move(batch));
}

}  // namespace

std::string scid_companion_path(const std::string& index_path, const char* extension) {
  const size_t keep = index_path.size() >= 3 ? index_path.size() - 3 : 0;
  return index_path.substr(0, keep) + extension;
}

ScidSelection select_scid_games(uint64_t entries, uint64_t skip, std::optional<uint64_t> limit) {
  ScidSelection s;
  s.start = std::min(skip, entries);
  s.end = entries;
  if (limit) {
    const uint64_t stop =
        *limit > std::numeric_limits<uint64_t>::max() - s.start ? std::numeric_limits<uint64_t>::max() : s.start + *limit;
    s.end = std::min(entries, stop);
  }
  return s;
}

std::string scid_progress_line(uint64_t games, uint64_t moves, uint64_t errors, uint64_t index_length,
                               uint64_t end) {
  const unsigned __int128 share = end == 0 ? 0 : static_cast<unsigned __int128>(index_length) * games / end;
  return JsonLine()
      .add("type", "progress")
      .add("games", games)
      .add("moves", moves)
      .add("errors", errors)
      .add("bytes_read", static_cast<uint64_t>(share))
      .line();
}

Status run_scid_import(const std::string& input, bool is_scid4, ImportConfig config) {
  Result<std::optional<WriterSetup>> setup = open_native_database(config);
  if (!setup) return setup.status();
  WriterHandle writer = spawn_writer(std::move(*setup));
  take_import_interrupts();
  const auto start_time = std::chrono::steady_clock::now();

  const std::string names_path = scid_companion_path(input, is_scid4 ? "sn4" : "sn5");
  const std::string games_path = scid_companion_path(input, is_scid4 ? "sg4" : "sg5");
  require_file(input);
  require_file(names_path);
  require_file(games_path);

  std::vector<ScidIndexEntry> entries;
  {
    const std::vector<uint8_t> index = read_or_exit(input, is_scid4 ? ".si4" : ".si5");
    entries = is_scid4 ? read_si4(index) : read_si5(index);
  }

  ScidNameBase names;
  {
    const std::vector<uint8_t> bytes = read_or_exit(names_path, is_scid4 ? ".sn4" : ".sn5");
    if (is_scid4) {
      Sn4Result read = read_sn4(bytes);
      if (read.error) {
        fail(1, read.damaged ? "Damaged .sn4 file " + names_path + ": " + *read.error : *read.error);
      }
      names = std::move(read.names);
    } else {
      names = read_sn5(bytes);
    }
  }

  FileMapping game_file = mmap_or_exit(games_path);
  advise_sequential(game_file);

  const ScidSelection selection = select_scid_games(entries.size(), config.skip, config.limit);
  ScidImportState state(config.game_id_offset, is_scid4);
  const uint64_t index_length = file_len(input);
  const std::span<const uint8_t> game_bytes = game_file.bytes();

  for (uint64_t i = selection.start; i < selection.end; ++i) {
    if (const int signal = import_interrupt()) end_interrupted_import(std::move(writer), signal);
    const uint64_t errors_before = state.counters.errors;
    process_scid_game(state, entries[i], names, game_bytes);
    if (state.ids_exhausted) {
      // The first id beyond the largest: GameIds reports it with its usual message.
      GameIds beyond(std::numeric_limits<int32_t>::max());
      beyond.take();
    }
    if (config.exit_on_error && state.counters.errors > errors_before) exit_process(1);
    if (config.progress && config.batch_size > 0 && (i + 1) % config.batch_size == 0) {
      try_print_stderr_text(scid_progress_line(i + 1, state.counters.moves, state.counters.errors,
                                               index_length, selection.end));
    }
    if (state.game_rows.size() >= config.batch_size) send_rows(writer, state);
  }

  const uint64_t bytes_total = file_len(input) + file_len(names_path) + file_len(games_path);

  {
    ErrorLog log = open_error_log(config.error_log, config.error_log_limit);
    write_issue_summary(log, state.counters.games, state.counters.errors, 0);
  }

  const std::optional<std::string> title = file_stem_title(input);
  if (!state.game_rows.empty()) send_rows(writer, state);
  // The setup it returns is dropped here, closing the database.
  if (const Status joined = join_writer(std::move(writer)).status(); !joined.is_ok()) return joined;
  if (const int signal = import_interrupt()) exit_interrupted(signal);
  if (config.output_dir) write_manifest(*config.output_dir, false, title);
  print_results(state.counters.games, state.counters.moves, state.counters.errors, 0, bytes_total,
                config.output_dir, start_time, config.progress);
  return Status::ok();
}

}  // namespace tavrik
