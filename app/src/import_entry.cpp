/*
 * Turns parsed command-line options into one import run and hands it to the reader that fits the
 * input's ending. run_import_cli drives the rest: it loads the ECO book, builds the settings,
 * picks the reader, and checks that the error log hits none of the run's own files. Those steps
 * can each end the run with a status, and they come before interrupts are blocked and the reader
 * starts. The chosen reader then owns the settings, book included, and its status is the result.
 */
#include "import_entry.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "action_drivers.h"
#include "chessbase/chessbase_import.h"
#include "chessbase/part_paths.h"
#include "eco/build_eco_index.h"
#include "eco/openings_json.h"
#include "import/import_interrupt.h"
#include "import/path_case.h"
#include "import/pgn_import.h"
#include "import/scid_import.h"
#include "io/input_file.h"
#include "io/write_target.h"
#include "native/database_files.h"
#include "process_exit.h"
#include "text/utf8.h"

namespace tavrik {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads the whole file into memory, then checks, parses and indexes it in that order. A failure at
// any of the three checks comes back as an input error, so no partly built index is returned.
Result<EcoIndex> load_eco_book(const std::string& path) {
  Result<std::string> read = io::read_whole_file(path);
  if (!read) return Status::input_error("Cannot read ECO book file " + path + ": " + read.status().message());
  const std::string text = std::move(*read);
  // Checked before parsing, so wrongly encoded bytes are reported as a file that cannot be read
  // and not as a JSON error.
  if (!is_valid_utf8(text)) {
    return Status::input_error("Cannot read ECO book file " + path + ": stream did not contain valid UTF-8");
  }
  Result<OpeningsFile> parsed = parse_openings_json(text);
  if (!parsed)
    return Status::input_error("Cannot parse ECO book JSON: " + parsed.status().message());
  EcoIndex index;
  build_eco_index(parsed->tree, index);
  return index;
}

// An error log written over the input or over the database being filled would destroy it,
// and one among a ChessBase import's pictures, companion files, texts or assets would
// corrupt them or be corrupted.
Status refuse_error_log_over_other_files(const ImportConfig& config, const std::optional<std::string>& input,
                                         ImportReader reader) {
  if (!config.error_log) return Status::ok();
  const std::string& log = *config.error_log;
  std::vector<std::string> inputs;
  if (input) inputs.push_back(*input);
  // Dereferencing the input is sound here and for ChessBase below: choose_import_reader answers
  // kPgn when there is no input, so these readers imply a path.
  if (reader == ImportReader::kScid4 || reader == ImportReader::kScid5) {
    const bool v4 = reader == ImportReader::kScid4;
    // For "games.si4" this adds "games.sn4", and the next line "games.sg4".
    inputs.push_back(scid_companion_path(*input, v4 ? "sn4" : "sn5"));
    inputs.push_back(scid_companion_path(*input, v4 ? "sg4" : "sg5"));
  }
  if (reader == ImportReader::kChessbase) {
    for (std::string& part : chessbase::loose_part_paths(*input)) inputs.push_back(std::move(part));
  }
  for (const std::string& in : inputs) {
    if (io::same_file(log, in))
      return Status::usage_error("error: --error-log must not name the input file " + in);
  }
  // These folders are tested by containment, since a log inside one would clash even where its
  // path equals no file listed above.
  if (reader == ImportReader::kChessbase) {
    for (const chessbase::ImportFolder& folder :
         chessbase::import_folders(*input, config.output_dir)) {
      if (io::writes_into(log, folder.path)) {
        return Status::usage_error(std::string("error: --error-log must not name a file in the ") +
                                   folder.what + " " + folder.path);
      }
    }
  }
  return refuse_error_log_over_database(config);
}

}  // namespace

ImportReader choose_import_reader(const std::optional<std::string>& input) {
  if (!input) return ImportReader::kPgn;
  const std::string& p = *input;
  // The longer endings need tests of their own: "a.2cbh" ends in "2cbh", which does not match
  // ".cbh".
  if ((p.size() >= 4 && (ends_with(p, ".cbh") || ends_with(p, ".cbv"))) ||
      (p.size() >= 5 && (ends_with(p, ".2cbh") || ends_with(p, ".2cbv"))))
    return ImportReader::kChessbase;
  if (p.size() >= 4 && ends_with(p, ".si4")) return ImportReader::kScid4;
  if (p.size() >= 4 && ends_with(p, ".si5")) return ImportReader::kScid5;
  // Lowering happens after the ChessBase and SCID tests, so "A.PGN" is accepted while "a.SI4"
  // falls through to kUnsupported.
  const std::string lower = lower_case_path(p);
  if (lower.size() >= 4 && (ends_with(lower, ".pgn") || ends_with(lower, ".zip"))) return ImportReader::kPgn;
  return ImportReader::kUnsupported;
}

std::string refused_extension(const std::string& input) {
  const std::string lower = lower_case_path(input);
  const size_t dot = lower.rfind('.');
  // "games.tar.GZ" gives "gz". A path ending in a dot gives an empty text, as substr may start
  // exactly at the end.
  return dot == std::string::npos ? lower : lower.substr(dot + 1);
}

// Copies the options one by one and leaves eco_book unset, because loading it can fail;
// run_import_cli fills it in afterwards.
ImportConfig import_config_from_cli(const Cli& cli) {
  ImportConfig c;
  c.limit = cli.limit;
  c.eco_mode = cli.eco_mode;
  c.duckdb_memory_limit = cli.duckdb_memory_limit;
  c.output_dir = cli.output_dir;
  // An empty tag list leaves the field at its default instead of storing an empty list.
  if (!cli.tags.empty()) c.tags = cli.tags;
  c.error_log = cli.error_log;
  c.append_to = cli.append_to;
  c.skip = cli.skip;
  c.batch_size = cli.batch_size;
  c.error_log_limit = cli.error_log_limit;
  c.game_id_offset = cli.game_id_offset;
  c.progress = cli.progress;
  c.exit_on_error = cli.exit_on_error;
  return c;
}

Status run_import_cli(const Cli& cli) {
  std::optional<EcoIndex> eco_book;
  // A book that fails to load ends the run here, even when the input's format would be refused as
  // well.
  if (cli.eco_book) {
    Result<EcoIndex> loaded = load_eco_book(*cli.eco_book);
    if (!loaded) return loaded.status();
    eco_book = std::move(*loaded);
  }
  ImportConfig config = import_config_from_cli(cli);
  config.eco_book = std::move(eco_book);

  const ImportReader reader = choose_import_reader(cli.input);
  if (reader == ImportReader::kUnsupported) {
    return Status::input_error("Unsupported file format: ." + refused_extension(*cli.input) +
                               "\nSupported formats: .pgn, .zip, .si4, .si5, .cbh, .2cbh, .cbv, .2cbv");
  }
  // Has to precede the readers: once one has opened the log for writing, a file of the same name
  // would already be truncated.
  if (Status refused = refuse_error_log_over_other_files(config, cli.input, reader); !refused.is_ok()) {
    return refused;
  }
  // Every reader stops at a batch boundary on SIGINT and SIGTERM.
  block_import_interrupts(exit_process_from_signal);
  switch (reader) {
    case ImportReader::kPgn:
      // The one reader that takes the optional itself, since no input means standard input; the
      // others get the path.
      return run_pgn_import(cli.input, std::move(config));
    case ImportReader::kScid4:
    case ImportReader::kScid5:
      // Both SCID generations share one entry point, and the flag tells them apart.
      return run_scid_import(*cli.input, reader == ImportReader::kScid4, std::move(config));
    case ImportReader::kChessbase: {
      // A second signal ends the process from its handler, past the import's own removal of
      // an archive's temporary folder.
      const FolderRemovedOnSignalExit on_second_signal(
          chessbase_temp_folder(*cli.input).value_or(""));
      // The guard above stays alive until this call has returned, so it covers the whole import.
      return import_chessbase_archive(*cli.input, std::move(config));
    }
    case ImportReader::kUnsupported:
      break;
  }
  // kUnsupported has already returned above; this gives the function a value on its last path.
  return Status::input_error("");
}

}  // namespace tavrik
