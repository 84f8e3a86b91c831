/*
 * Builds the option tables of the import and the subcommands, and assembles the full command
 * definition from them. Each table entry ties a record field to its argument definition, so one
 * table serves both the parser and the later reading of matches into a record. The options_of
 * functions hold the tables, and build_cli_command copies their definitions into the command tree.
 * Table order is help order, and subcommands follow the order of CliCommand.
 */
#include "cli/command_definition.h"

#include <string>
#include <utility>

namespace tavrik {

namespace {

// Takes the option by value and hands back the changed copy, so it can wrap an option inside a
// push_back call.
template <typename Record>
Option<Record> with_short(Option<Record> o, char c) {
  o.def.short_name = c;
  return o;
}

constexpr const char* kMemoryLimitHelp =
    "DuckDB buffer-pool cap for the output database. The appender never holds more than one "
    "batch in flight, so a small cap costs no speed; DuckDB's own default (80% of physical "
    "RAM) merely caches every block written. On a reference collection of 11 million games a "
    "128MB cap was as fast as no cap";

// No entry here is required: without an input the import reads standard input. The t.back() lines
// adjust the entry pushed just before them, so a new option must not come between an entry and its
// adjustments.
std::vector<Option<Cli>> import_options() {
  std::vector<Option<Cli>> t;
  t.push_back(positional<&Cli::input>(
      "input", "Input file (PGN, .cbv, .cbh, .2cbh, .2cbv, .si4, or .si5)", false));
  t.push_back(with_short(option<&Cli::output_dir>("output_dir", "Output directory"), 'o'));
  // Changes the spelling on the command line but not the id, so the value is still found under
  // "output_dir" in the matches.
  t.back().def.long_name = "output";
  t.push_back(option<&Cli::format>("format", "Output format"));
  // Any other value is refused by the parser. The field is not read afterwards, so a second format
  // here would be accepted without changing the output.
  t.back().def.allowed = {"duckdb"};
  t.push_back(with_short(option<&Cli::limit>("limit", "Maximum number of games to process"), 'n'));
  t.push_back(option<&Cli::skip>("skip", "Skip first N games"));
  t.push_back(option<&Cli::eco_book>(
      "eco_book", "Path to openings JSON file (openings.json) used as the ECO book"));
  t.push_back(option<&Cli::eco_mode>("eco_mode", "ECO handling mode"));
  t.push_back(option<&Cli::game_id_offset>("game_id_offset", "Starting game_id offset"));
  t.push_back(option<&Cli::tags>("tags", "Tags to apply to imported games (repeatable)"));
  // The singular suits one use of a repeatable option; the id stays "tags", the field that gathers
  // the values.
  t.back().def.long_name = "tag";
  // Such a label marks a row as a guiding text, which export leaves out.
  t.back().def.reserved_prefix = "text:";
  // Goes into the refusal message. The check looks at the beginning of the value, so "text:a" is
  // refused while "my text:a" passes.
  t.back().def.reserved_for = "guiding texts";
  t.push_back(option<&Cli::progress>("progress", "Emit JSON progress lines to stderr"));
  t.push_back(option<&Cli::batch_size>("batch_size", "Processing batch size"));
  t.back().def.min_unsigned = 1;  // also the divisor of the progress interval
  t.push_back(
      option<&Cli::exit_on_error>("exit_on_error", "Exit immediately on first processing error"));
  t.push_back(
      option<&Cli::error_log>("error_log",
                              "Write one JSON line per unreadable or truncated game to this path. "
                              "Contains player and event names from the source file: local "
                              "diagnostics only, never upload it"));
  t.push_back(option<&Cli::error_log_limit>(
      "error_log_limit", "Cap on error-log lines. The trailing summary still counts every issue"));
  t.push_back(option<&Cli::duckdb_memory_limit>("duckdb_memory_limit", kMemoryLimitHelp));
  t.push_back(option<&Cli::append_to>(
      "append_to",
      "The database this import will be appended to. Guiding texts take file "
      "names it does not use yet, and assets go in a folder of their own "
      "under its assets/, so moving them in beside its own overwrites nothing"));
  return t;
}

// The input is positional and the output a named option, yet both are required, since a
// command::Export has no way to mark either as absent.
std::vector<Option<command::Export>> export_options() {
  using E = command::Export;
  std::vector<Option<E>> t;
  t.push_back(positional<&E::input>("input", "Input native database.db", true));
  t.push_back(with_short(
      required_option<&E::output>("output", "Output .pgn path (chunks become <stem>-NNN.<ext>)"),
      'o'));
  t.push_back(option<&E::max_games_per_file>("max_games_per_file",
                                             "Max games per output file (0 = single file)"));
  t.push_back(option<&E::progress>("progress", "Emit JSON progress lines to stderr"));
  t.push_back(option<&E::duckdb_memory_limit>(
      "duckdb_memory_limit",
      "DuckDB buffer-pool cap while reading the database. Games are read "
      "one id range at a time, so the cap only bounds block caching"));
  return t;
}

// Input and output are both named options here, unlike in export, so a bare file name is not taken
// as the input. The numeric defaults live in command::MakeBook, and the help texts do not repeat
// them.
std::vector<Option<command::MakeBook>> make_book_options() {
  using B = command::MakeBook;
  std::vector<Option<B>> t;
  t.push_back(required_option<&B::input>("input", "Input .pgn or .pgn.zst"));
  t.push_back(required_option<&B::output>("output", "Output .bin path"));
  t.push_back(option<&B::min_elo>("min_elo", "Minimum Elo for BOTH players"));
  t.push_back(option<&B::min_base_seconds>("min_base_seconds",
                                           "Minimum base time-control seconds (excludes bullet)"));
  t.push_back(option<&B::max_ply>("max_ply", "Max plies recorded per game"));
  t.push_back(option<&B::min_count>("min_count",
                                    "Popularity floor: minimum play count per (position, move)"));
  t.push_back(option<&B::min_share>("min_share",
                                    "Popularity floor: minimum share of the position's total"));
  t.push_back(option<&B::limit>("limit", "Optional cap on games processed (calibration)"));
  t.push_back(
      option<&B::stats>("stats", "Print entry-count/size/depth stats instead of writing the book"));
  t.push_back(
      option<&B::converge>("converge",
                           "Convergence study: checkpoint every N games read from the input (not N "
                           "accepted; the filter rejects most games), print stability"));
  t.back().def.min_unsigned = 1;  // 0 would never reach a checkpoint
  t.push_back(option<&B::threads>("threads", "Worker threads; 0 uses every logical CPU"));
  t.push_back(
      option<&B::evals>("evals",
                        "Lichess cloud-eval dump (`lichess_db_eval.jsonl.zst`). When given, book "
                        "moves that are unsound are dropped. Omit for a pure frequency book"));
  // By their help texts, this limit and max_after_cp must both be met before a move is cut. With
  // the defaults 200 and -50, a move 250 worse than the best that still leaves the mover at +50
  // stays in the book.
  t.push_back(
      option<&B::min_gap>("min_gap",
                          "Centipawns a move must be worse than the best book move in its position "
                          "before it can be cut"));
  t.push_back(option<&B::max_after_cp>(
      "max_after_cp",
      "A cut move must also leave the mover at or below this many centipawns "
      "(mover-relative). Stops sound-but-not-maximal moves being dropped in "
      "already-winning positions"));
  // Lets a separate word such as -80 be read as the value instead of as an option. The default,
  // -50, is itself negative, so such values are the normal case.
  t.back().def.negative_value = true;
  t.push_back(
      option<&B::debug_log>("debug_log",
                            "Write JSONL diagnostics here (one record per book move, plus a "
                            "summary). No personal data, unlike --error-log"));
  t.push_back(option<&B::debug_log_limit>(
      "debug_log_limit",
      "Cap on debug-log lines. The book has ~103K moves, so the default is "
      "well above --error-log-limit's"));
  return t;
}

// Shared by the records whose one argument is a required file. Record needs a member named file,
// and the positional entry is bound to that member.
template <typename Record>
std::vector<Option<Record>> file_options(const char* help) {
  std::vector<Option<Record>> t;
  t.push_back(positional<&Record::file>("file", help, true));
  return t;
}

// Pairs kSubcommands[I] with the I-th alternative of CliCommand for the name, the help and the
// arguments. The comma fold runs from left to right, so the subcommands are appended in that same
// order.
template <size_t... I>
void append_subcommands(CommandDef& top, std::index_sequence<I...>) {
  auto append = [&top](const SubcommandName& s, std::vector<ArgDef> args) {
    CommandDef c;
    c.name = std::string(s.name);
    c.about = std::string(s.about);
    c.args = std::move(args);
    top.subcommands.push_back(std::move(c));
  };
  (append(kSubcommands[I], arg_defs(options_of<std::variant_alternative_t<I, CliCommand>>())), ...);
}

}  // namespace

// The table is a function-local static: it is built on the first call, with initialisation guarded
// by the language against concurrent first calls, and the returned reference stays valid until the
// program's statics are destroyed. The specialisations below work the same way.
template <>
const std::vector<Option<Cli>>& options_of<Cli>() {
  static const std::vector<Option<Cli>> t = import_options();
  return t;
}
template <>
const std::vector<Option<command::Count>>& options_of<command::Count>() {
  static const auto t = file_options<command::Count>("Input file to count games in");
  return t;
}
template <>
const std::vector<Option<command::Estimate>>& options_of<command::Estimate>() {
  static const auto t = file_options<command::Estimate>("Input file to estimate games in");
  return t;
}
// An empty table is still needed, because the definition and the reading of matches ask for one
// for each alternative. It gives a subcommand without arguments and a default record.
template <>
const std::vector<Option<command::CpuFeatures>>& options_of<command::CpuFeatures>() {
  static const std::vector<Option<command::CpuFeatures>> t;
  return t;
}
template <>
const std::vector<Option<command::GpuFeatures>>& options_of<command::GpuFeatures>() {
  static const std::vector<Option<command::GpuFeatures>> t;
  return t;
}
template <>
const std::vector<Option<command::CpuTopology>>& options_of<command::CpuTopology>() {
  static const std::vector<Option<command::CpuTopology>> t;
  return t;
}
template <>
const std::vector<Option<command::Export>>& options_of<command::Export>() {
  static const auto t = export_options();
  return t;
}
template <>
const std::vector<Option<command::MakeBook>>& options_of<command::MakeBook>() {
  static const auto t = make_book_options();
  return t;
}

// The index range follows the variant, so a new alternative in CliCommand also needs an options_of
// specialisation and an entry at the same place in kSubcommands. That array takes its size from
// the variant too, so a forgotten last entry would still compile, as a subcommand with an empty
// name.
void define_subcommands(CommandDef& top) {
  append_subcommands(top, std::make_index_sequence<std::variant_size_v<CliCommand>>{});
}

// The name is kept from the caller, so it must be set beforehand. Subcommands are appended while
// the arguments are replaced, so passing in a finished definition would list each subcommand
// twice.
CommandDef build_cli_command(CommandDef top) {
  define_subcommands(top);
  top.args = arg_defs(options_of<Cli>());
  top.about = "Import chess games from PGN, ChessBase, or SCID files.";
  top.version = TAVRIK_VERSION;  // the project's, from the build
  return top;
}

}  // namespace tavrik
