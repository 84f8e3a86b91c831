/*
 * Builds the tree of commands and arguments that describes the command line. Small helpers create
 * an ArgDef from an id and a help text, and wrappers such as with_default and required each change
 * one property of it. define_subcommands and build_cli_command combine these and append the
 * results in the order help shows them. The ids are also the keys by which the Reader in
 * cli_matches.cpp fetches values, so renaming one means changing both places. The same holds for
 * optionality: a field read there with text, u64 or another getter that reports a missing value
 * needs a default or the required mark here.
 */
#include "cli/command_definition.h"

#include <utility>

#include "cli/option_defaults.h"

namespace tavrik {

namespace {

// Changes only the ASCII letters a to z, so underscores stay: "max_ply" becomes "MAX_PLY".
std::string upper(const std::string& id) {
  std::string s = id;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Gives the typed form of an id: "max_games_per_file" becomes "max-games-per-file".
std::string hyphenated(const std::string& id) {
  std::string s = id;
  for (char& c : s) {
    if (c == '_') c = '-';
  }
  return s;
}

// A long option named after its field.
ArgDef option(const std::string& id, ValueType type, std::string help) {
  ArgDef a;
  a.id = id;
  a.value_name = upper(id);
  a.type = type;
  // Only the long name gets hyphens. The id keeps its underscores, because values are looked up by
  // it.
  a.long_name = hyphenated(id);
  a.help = std::move(help);
  return a;
}

// The type stays kText and the long name stays empty. The required mark decides whether usage
// shows "<FILE>" or "[INPUT]".
ArgDef positional(const std::string& id, bool required, std::string help) {
  ArgDef a;
  a.id = id;
  a.value_name = upper(id);
  a.positional = true;
  a.required = required;
  a.help = std::move(help);
  return a;
}

// Takes and returns the argument by value, like the wrappers below, so calls can be nested around
// option(). The text must read as the argument's type, since the Reader converts it like any other
// value.
ArgDef with_default(ArgDef a, std::string text) {
  a.default_text = std::move(text);
  return a;
}

// A required option is spelled out in the usage line instead of being covered by "[OPTIONS]".
ArgDef required(ArgDef a) {
  a.required = true;
  return a;
}

ArgDef with_short(ArgDef a, char c) {
  a.short_name = c;
  return a;
}

CommandDef subcommand(std::string name, std::string about) {
  CommandDef c;
  c.name = std::move(name);
  c.about = std::move(about);
  return c;
}

constexpr const char* kMemoryLimitHelp =
    "DuckDB buffer-pool cap for the output database. The appender never holds more than one "
    "batch in flight, so a small cap costs no speed; DuckDB's own default (80% of physical "
    "RAM) merely caches every block written. On a reference collection of 11 million games a "
    "128MB cap was as fast as no cap";

}  // namespace

// Appends to whatever the list already holds, so a second call on the same definition would
// duplicate every entry. A subcommand added here also needs a branch in read_command, or choosing
// it ends in "wasn't recognized".
void define_subcommands(CommandDef& top) {
  {
    CommandDef c = subcommand("count", "Count exact number of games in a file");
    c.args.push_back(positional("file", true, "Input file to count games in"));
    top.subcommands.push_back(std::move(c));
  }
  {
    CommandDef c = subcommand("estimate", "Estimate number of games based on file size");
    c.args.push_back(positional("file", true, "Input file to estimate games in"));
    top.subcommands.push_back(std::move(c));
  }
  // This subcommand and the next two have no arguments, and read_command gives each an empty
  // record.
  top.subcommands.push_back(subcommand(
      "cpu-features", "Print supported CPU SIMD features as JSON (engine variant selection)"));
  top.subcommands.push_back(subcommand(
      "gpu-features", "Print GPU adapter info as JSON (hardware-acceleration decision)"));
  top.subcommands.push_back(subcommand(
      "cpu-topology", "Print logical and physical CPU counts as JSON (DuckDB thread cap)"));
  {
    CommandDef c = subcommand("export", "Export a native DuckDB database to PGN (native-source-only)");
    c.args.push_back(positional("input", true, "Input native database.db"));
    // The letter o is also used by the top-level output option. The two do not share a list, as
    // each command holds its own arguments.
    c.args.push_back(with_short(
        required(option("output", ValueType::kText, "Output .pgn path (chunks become <stem>-NNN.<ext>)")),
        'o'));
    // The template argument is the default itself, and its type picks the rendering overload. The
    // result here is the text "1000000".
    c.args.push_back(with_default(option("max_games_per_file", ValueType::kU64,
                                         "Max games per output file (0 = single file)"),
                                  init_option_default<uint64_t{1000000}>()));
    c.args.push_back(option("progress", ValueType::kFlag, "Emit JSON progress lines to stderr"));
    // The limit stays text throughout. As a kText argument it gets no check of its number or unit
    // from check_value.
    c.args.push_back(with_default(
        option("duckdb_memory_limit", ValueType::kText,
               "DuckDB buffer-pool cap while reading the database. Games are read one id range "
               "at a time, so the cap only bounds block caching"),
        "256MB"));
    top.subcommands.push_back(std::move(c));
  }
  {
    CommandDef c = subcommand("make-book", "Generate a Polyglot opening book (.bin) from a PGN or .pgn.zst file");
    c.args.push_back(required(option("input", ValueType::kText, "Input .pgn or .pgn.zst")));
    c.args.push_back(required(option("output", ValueType::kText, "Output .bin path")));
    // The default is given as int64_t because kU32 values are read as signed 64-bit numbers before
    // their range is checked. The text is "1800" either way.
    c.args.push_back(with_default(option("min_elo", ValueType::kU32, "Minimum Elo for BOTH players"),
                                  init_option_default<int64_t{1800}>()));
    c.args.push_back(with_default(
        option("min_base_seconds", ValueType::kU32, "Minimum base time-control seconds (excludes bullet)"),
        init_option_default<int64_t{180}>()));
    c.args.push_back(with_default(option("max_ply", ValueType::kU32, "Max plies recorded per game"),
                                  init_option_default<int64_t{20}>()));
    c.args.push_back(with_default(
        option("min_count", ValueType::kU32, "Popularity floor: minimum play count per (position, move)"),
        init_option_default<int64_t{8}>()));
    // Renders 2 / 100 as "0.02", the shortest text that reads back as the same double.
    c.args.push_back(with_default(
        option("min_share", ValueType::kF64, "Popularity floor: minimum share of the position's total"),
        init_option_default_ratio<2, 100>()));
    // Has no default, so leaving it out keeps the record's field empty, which differs from giving
    // 0.
    c.args.push_back(option("limit", ValueType::kU64, "Optional cap on games processed (calibration)"));
    c.args.push_back(option("stats", ValueType::kFlag,
                            "Print entry-count/size/depth stats instead of writing the book"));
    {
      // The lower bound applies only to a value that is given: "0" is refused as not in
      // 1..=18446744073709551615, while leaving the option out is allowed and keeps the field
      // empty.
      ArgDef a = option("converge", ValueType::kU64,
                         "Convergence study: checkpoint every N games read from the input (not N "
                         "accepted; the filter rejects most games), print stability");
      a.min_unsigned = 1;  // 0 would never reach a checkpoint
      c.args.push_back(std::move(a));
    }
    c.args.push_back(with_default(
        option("threads", ValueType::kUsize, "Worker threads; 0 uses every logical CPU"),
        init_option_default<uint64_t{0}>()));
    c.args.push_back(option("evals", ValueType::kText,
                            "Lichess cloud-eval dump (`lichess_db_eval.jsonl.zst`). When given, book "
                            "moves that are unsound are dropped. Omit for a pure frequency book"));
    c.args.push_back(with_default(
        option("min_gap", ValueType::kI64,
               "Centipawns a move must be worse than the best book move in its position before "
               "it can be cut"),
        init_option_default<int64_t{200}>()));
    {
      ArgDef a = with_default(
          option("max_after_cp", ValueType::kI64,
                 "A cut move must also leave the mover at or below this many centipawns "
                 "(mover-relative). Stops sound-but-not-maximal moves being dropped in "
                 "already-winning positions"),
          init_option_default<int64_t{-50}>());
      // Needed because useful values, the default -50 among them, are negative: it lets
      // "--max-after-cp -50" take the second word as its value.
      a.negative_value = true;
      c.args.push_back(std::move(a));
    }
    c.args.push_back(option("debug_log", ValueType::kText,
                            "Write JSONL diagnostics here (one record per book move, plus a "
                            "summary). No personal data, unlike --error-log"));
    c.args.push_back(with_default(
        option("debug_log_limit", ValueType::kU64,
               "Cap on debug-log lines. The book has ~103K moves, so the default is well above "
               "--error-log-limit's"),
        init_option_default<uint64_t{1000000}>()));
    top.subcommands.push_back(std::move(c));
  }
}

// Expects a definition with its name set and its lists empty, since it only appends. Subcommands
// and arguments are separate lists, so filling the subcommands first does not affect the order of
// the options in help.
CommandDef build_cli_command(CommandDef top) {
  define_subcommands(top);
  top.args.push_back(positional("input", false, "Input file (PGN, .cbv, .cbh, .2cbh, .2cbv, .si4, or .si5)"));
  top.args.push_back(with_short(option("output_dir", ValueType::kText, "Output directory"), 'o'));
  // Replaces the name derived from the id, so the option is typed as --output while the id remains
  // output_dir. Help shows "-o, --output <OUTPUT_DIR>". This must directly follow the push,
  // because it changes the last argument.
  top.args.back().long_name = "output";
  {
    ArgDef a = option("format", ValueType::kText, "Output format");
    // A single allowed value: check_value refuses other texts and lists this one. Without a
    // default, the field stays empty when the option is not given.
    a.allowed = {"duckdb"};
    top.args.push_back(std::move(a));
  }
  top.args.push_back(with_short(option("limit", ValueType::kU64, "Maximum number of games to process"), 'n'));
  // The default that takes effect is this one. parse_cli_matches overwrites the initial value in
  // Cli with what it reads, so changing only the record would have no effect on a parsed command
  // line.
  top.args.push_back(with_default(option("skip", ValueType::kU64, "Skip first N games"),
                                  init_option_default<uint64_t{0}>()));
  top.args.push_back(option("eco_book", ValueType::kText,
                            "Path to openings JSON file (openings.json) used as the ECO book"));
  {
    // The default has to be one of the allowed texts below. These are compared exactly, so "Keep"
    // is refused.
    ArgDef a = with_default(option("eco_mode", ValueType::kText, "ECO handling mode"), "keep");
    a.allowed = {"keep", "fill", "replace", "skip"};
    top.args.push_back(std::move(a));
  }
  top.args.push_back(with_default(option("game_id_offset", ValueType::kI32, "Starting game_id offset"),
                                  init_option_default<int32_t{0}>()));
  {
    // The id is plural because the field collects a list, read with Reader::all. Each use of --tag
    // supplies a value, and help still shows the value name TAGS.
    ArgDef a = option("tags", ValueType::kText, "Tags to apply to imported games (repeatable)");
    a.long_name = "tag";
    a.repeatable = true;
    // Such a label marks a row as a guiding text, which export leaves out.
    a.reserved_prefix = "text:";
    a.reserved_for = "guiding texts";
    top.args.push_back(std::move(a));
  }
  top.args.push_back(option("progress", ValueType::kFlag, "Emit JSON progress lines to stderr"));
  {
    ArgDef a = with_default(option("batch_size", ValueType::kUsize, "Processing batch size"),
                             init_option_default<uint64_t{20000}>());
    a.min_unsigned = 1;  // also the divisor of the progress interval
    top.args.push_back(std::move(a));
  }
  top.args.push_back(option("exit_on_error", ValueType::kFlag, "Exit immediately on first processing error"));
  top.args.push_back(option("error_log", ValueType::kText,
                            "Write one JSON line per unreadable or truncated game to this path. "
                            "Contains player and event names from the source file: local "
                            "diagnostics only, never upload it"));
  top.args.push_back(with_default(
      option("error_log_limit", ValueType::kU64,
             "Cap on error-log lines. The trailing summary still counts every issue"),
      init_option_default<uint64_t{100000}>()));
  // Separate from the export subcommand's option of the same id, which has its own help text and
  // its own default.
  top.args.push_back(with_default(option("duckdb_memory_limit", ValueType::kText, kMemoryLimitHelp), "256MB"));
  top.args.push_back(option("append_to", ValueType::kText,
                            "The database this import will be appended to. Guiding texts take file "
                            "names it does not use yet, and assets go in a folder of their own "
                            "under its assets/, so moving them in beside its own overwrites nothing"));
  top.about = "Import chess games from PGN, ChessBase, or SCID files.";
  // Setting a version is what makes the top-level help page list -V, --version.
  top.version = kProgramVersion;
  return top;
}

}  // namespace tavrik
