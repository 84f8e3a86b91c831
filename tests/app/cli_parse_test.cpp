// Command lines parsed in process: the Cli record each yields, and which are refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/cli_matches.h"
#include "cli/command_line.h"
#include "support/case_name.h"

namespace tavrik {
namespace {

// Feeds word lists to parse_command_line and checks which alternative of the returned variant
// comes back: a Cli record, a ParseError, a HelpRequest or a Status. parse puts a program path
// before the words, so a case lists just what follows the program name. parse_ok builds on it for
// lines that should succeed and reports the other outcomes as test failures. Refusals are rows of
// one table run through a single parameterized test, which checks the frame of the error text
// around a fragment given by the row. One test bypasses the words and hands ArgMatches straight to
// parse_cli_matches, to reach failures that the word parser would refuse earlier.
CommandLine parse(std::vector<std::string> words) {
  std::vector<const char*> argv{"/usr/local/bin/tavrik"};
  // The pointers borrow from words, which lives only through this call, so the result has to own
  // its strings. The loop variable must stay a reference: a copy would die at the end of its turn
  // and leave a dangling pointer in argv.
  for (const auto& w : words) argv.push_back(w.c_str());
  // argc includes the program path, so an empty word list is passed as 1. Unlike the argv given to
  // main, this array has no null pointer at its end, and the count alone marks where it stops.
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Uses ADD_FAILURE because the fatal ASSERT macros need a function returning void. The test is
// marked failed, but control goes on to the caller's own checks.
Cli parse_ok(std::vector<std::string> words) {
  CommandLine r = parse(words);
  if (auto* e = std::get_if<ParseError>(&r)) ADD_FAILURE() << e->text;
  if (std::holds_alternative<HelpRequest>(r)) ADD_FAILURE() << "unexpected help";
  if (auto* s = std::get_if<Status>(&r)) ADD_FAILURE() << s->message();
  // A default Cli stands in when parsing gave something else, since the function must still return
  // a value; the failure has already been recorded above.
  return std::holds_alternative<Cli>(r) ? std::get<Cli>(r) : Cli{};
}

TEST(CliParse, EmptyCommandLineGivesImportDefaults) {
  const Cli c = parse_ok({});
  // An empty command is how the record says import: there is no separate command type for it.
  EXPECT_FALSE(c.command);
  EXPECT_FALSE(c.input);
  EXPECT_FALSE(c.output_dir);
  EXPECT_FALSE(c.format);
  EXPECT_FALSE(c.limit);
  EXPECT_EQ(c.skip, 0u);
  EXPECT_FALSE(c.eco_book);
  EXPECT_EQ(c.eco_mode, EcoMode::kKeep);
  EXPECT_EQ(c.game_id_offset, 0);
  EXPECT_TRUE(c.tags.empty());
  EXPECT_FALSE(c.progress);
  EXPECT_EQ(c.batch_size, 20000u);
  EXPECT_FALSE(c.exit_on_error);
  EXPECT_FALSE(c.error_log);
  EXPECT_EQ(c.error_log_limit, 100000u);
  // The memory limit is kept as the text given, here and in the export record; it is not turned
  // into a byte count.
  EXPECT_EQ(c.duckdb_memory_limit, "256MB");
  EXPECT_FALSE(c.append_to);
}

// Each value given differs from its default, and the numbers differ from one another, so an option
// that is dropped or stored in the wrong field shows up. The words also mix the separate form (-n
// 7) with the attached one (--skip=+3).
TEST(CliParse, EveryImportOptionReachesItsField) {
  const Cli c = parse_ok({"games.pgn", "-o", "out", "--format", "duckdb", "-n", "7", "--skip=+3",
                          "--eco-book", "openings.json", "--eco-mode", "replace", "--game-id-offset=-5",
                          "--tag", "a", "--tag=b", "--progress", "--batch-size", "500", "--exit-on-error",
                          "--error-log", "err.jsonl", "--error-log-limit", "9", "--duckdb-memory-limit",
                          "1GB", "--append-to", "db"});
  EXPECT_FALSE(c.command);
  EXPECT_EQ(c.input, "games.pgn");
  EXPECT_EQ(c.output_dir, "out");
  EXPECT_EQ(c.format, "duckdb");
  EXPECT_EQ(c.limit, 7u);
  // A leading plus sign is accepted, so "+3" reads as 3.
  EXPECT_EQ(c.skip, 3u);
  EXPECT_EQ(c.eco_book, "openings.json");
  EXPECT_EQ(c.eco_mode, EcoMode::kReplace);
  // The negative offset is attached with an equals sign because a separate "-5" would be taken for
  // an option, as a row of the refusal table shows.
  EXPECT_EQ(c.game_id_offset, -5);
  // --tag collects its values in the order given, while options such as --limit refuse a second
  // use.
  EXPECT_EQ(c.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(c.progress);
  EXPECT_EQ(c.batch_size, 500u);
  EXPECT_TRUE(c.exit_on_error);
  EXPECT_EQ(c.error_log, "err.jsonl");
  EXPECT_EQ(c.error_log_limit, 9u);
  EXPECT_EQ(c.duckdb_memory_limit, "1GB");
  EXPECT_EQ(c.append_to, "db");
}

TEST(CliParse, ValueForms) {
  EXPECT_EQ(parse_ok({"--output=dir"}).output_dir, "dir");
  EXPECT_EQ(parse_ok({"-odir"}).output_dir, "dir");
  // After a short option one equals sign is treated as a separator, so the value is "dir" and not
  // "=dir".
  EXPECT_EQ(parse_ok({"-o=dir"}).output_dir, "dir");
  EXPECT_EQ(parse_ok({"-n5"}).limit, 5u);
  // This is 2^64 - 1, the largest value the field holds; one more is refused as "number too
  // large".
  EXPECT_EQ(parse_ok({"--skip", "18446744073709551615"}).skip, UINT64_MAX);
  EXPECT_EQ(parse_ok({"--game-id-offset=2147483647"}).game_id_offset, 2147483647);
  // The minimum is written as a subtraction because 2147483648 does not fit in an int, and the
  // minus sign applies only after the literal has been given its type.
  EXPECT_EQ(parse_ok({"--game-id-offset=-2147483648"}).game_id_offset, -2147483647 - 1);
  EXPECT_EQ(parse_ok({"-o", "-"}).output_dir, "-");  // a lone dash is a value
  // Words after "--" are positional even when they begin with a dash; without it this name would
  // be read as short options.
  EXPECT_EQ(parse_ok({"--", "-file.pgn"}).input, "-file.pgn");
  // Only the bare word count names the subcommand, so a path prefix lets a file called count be
  // imported.
  EXPECT_EQ(parse_ok({"./count"}).input, "./count");
  // An empty word still counts as a value and yields one empty tag, not an empty list. For an
  // integer option the empty string is refused instead, as with "--skip=".
  EXPECT_EQ(parse_ok({"--tag", ""}).tags, std::vector<std::string>{""});
}

// One row of the refusal table. message_part is a fragment because the test itself checks the
// fixed start and end of the text; a short one such as "is not in" leaves the quoted range open.
struct Refused {
  const char* what;  // what the case shows, its name
  std::vector<std::string> words;
  std::string message_part;
};

// Holds no state; it exists to tie the TEST_P body to the table instantiated below under one suite
// name.
class CliRefused : public testing::TestWithParam<Refused> {};

TEST_P(CliRefused, IsACommandLineError) {
  const CommandLine r = parse(GetParam().words);
  // Fatal, because std::get on the next line would throw for another alternative. A Status does
  // not pass either: a bad command line must be told apart from an internal failure.
  ASSERT_TRUE(std::holds_alternative<ParseError>(r));
  const std::string& text = std::get<ParseError>(r).text;
  // rfind with position 0 can match only at the very start, which makes this a prefix test; find
  // would also accept "error: " further on.
  EXPECT_EQ(text.rfind("error: ", 0), 0u) << text;
  EXPECT_NE(text.find(GetParam().message_part), std::string::npos) << text;
  // The match stops after the program name so that it holds for the usage line of the program and
  // of a subcommand alike.
  EXPECT_NE(text.find("\n\nUsage: tavrik"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n\nFor more information, try '--help'.\n")) << text;
}

// Many rows sit one step outside a limit whose last good value is accepted in another test: --skip
// takes 18446744073709551615 and refuses 18446744073709551616. The wording depends on the option:
// -1 for --skip is an "invalid digit", while -1 for --min-elo is a number outside 0..=4294967295.
// A negative value must be attached with an equals sign to reach the number check at all, since a
// separate one is mostly refused earlier as a missing value. gtest needs unique case names within
// a suite, so no two rows may share the same what.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefused,
    testing::Values(
        Refused{"unknown long option", {"--bogus"}, "unexpected argument '--bogus'"},
        Refused{"unknown short option", {"-x"}, "unexpected argument '-x'"},
        Refused{"second input file", {"a.pgn", "b.pgn"}, "unexpected argument 'b.pgn'"},
        Refused{"format outside its allowed list",
                {"--format", "parquet"},
                "[possible values: duckdb]"},
        Refused{"eco mode matched with its case",
                {"--eco-mode", "Fill"},
                "invalid value 'Fill' for '--eco-mode <ECO_MODE>'"},
        Refused{"repeated valued option",
                {"--limit", "5", "--limit", "6"},
                "'--limit <LIMIT>' cannot be used multiple times"},
        Refused{"repeated flag", {"--progress", "--progress"}, "cannot be used multiple times"},
        Refused{"short and long form of one option",
                {"-o", "a", "--output", "b"},
                "cannot be used multiple times"},
        Refused{"value given to a flag", {"--progress=yes"}, "unexpected value 'yes'"},
        Refused{
            "valued option at the end", {"--limit"}, "a value is required for '--limit <LIMIT>'"},
        Refused{"valued option followed by an option",
                {"--limit", "--skip", "1"},
                "a value is required for '--limit <LIMIT>'"},
        Refused{"separate negative number read as an option",
                {"--game-id-offset", "-5"},
                "a value is required for '--game-id-offset"},
        Refused{"signed 32 bit value one above the range",
                {"--game-id-offset=2147483648"},
                "number too large"},
        Refused{"signed 32 bit value one below the range",
                {"--game-id-offset=-2147483649"},
                "number too small"},
        Refused{"unsigned 64 bit value one above the range",
                {"--skip", "18446744073709551616"},
                "number too large"},
        Refused{"separate negative unsigned value read as an option",
                {"--skip", "-1"},
                "a value is required"},
        Refused{"attached negative unsigned value", {"--skip=-1"}, "invalid digit"},
        Refused{"exponent in an integer", {"--skip", "1e3"}, "invalid digit"},
        Refused{"leading space in an integer", {"--skip", " 1"}, "invalid digit"},
        Refused{"empty attached integer", {"--skip="}, "empty string"},
        Refused{"batch size below its minimum", {"--batch-size", "0"}, "0 is not in 1..="},
        Refused{"letters for an integer", {"--error-log-limit", "x"}, "invalid value 'x'"},
        Refused{
            "tag with the reserved prefix",
            {"--tag", "club", "--tag", "text:x"},
            "invalid value 'text:x' for '--tag <TAGS>': values beginning with 'text:' are reserved for "
            "guiding texts\n"},
        Refused{"value that is not UTF 8", {"--output", "\xff\xfe"}, "invalid UTF-8"},
        Refused{"help for an unknown subcommand",
                {"help", "nonsense"},
                "unrecognized subcommand 'nonsense'"},
        // Import options before a subcommand are still checked.
        Refused{"import option before a subcommand still checked",
                {"--limit", "x", "count", "a.pgn"},
                "invalid value 'x'"},
        // Subcommands.
        Refused{"count without its file",
                {"count"},
                "the following required arguments were not provided:\n  <FILE>"},
        Refused{"estimate without its file", {"estimate"}, "<FILE>"},
        Refused{"count with a second file", {"count", "a", "b"}, "unexpected argument 'b'"},
        Refused{"version flag on a subcommand", {"count", "-V"}, "unexpected argument '-V'"},
        Refused{"cpu features with an argument", {"cpu-features", "x"}, "unexpected argument 'x'"},
        Refused{"gpu features with an option",
                {"gpu-features", "--json"},
                "unexpected argument '--json'"},
        Refused{"cpu topology with an argument", {"cpu-topology", "1"}, "unexpected argument '1'"},
        Refused{"export without its output", {"export", "db"}, "--output <OUTPUT>"},
        Refused{"export without its input", {"export", "-o", "x.pgn"}, "<INPUT>"},
        Refused{"export negative games per file",
                {"export", "db", "-o", "x", "--max-games-per-file=-1"},
                "invalid digit"},
        Refused{"export repeated flag",
                {"export", "db", "-o", "x", "--progress", "--progress"},
                "cannot be used multiple times"},
        Refused{"make book without its output", {"make-book", "--input", "a"}, "--output <OUTPUT>"},
        Refused{"make book without its input", {"make-book", "--output", "a"}, "--input <INPUT>"},
        Refused{"make book short option it lacks",
                {"make-book", "-i", "a", "--output", "b"},
                "unexpected argument '-i'"},
        Refused{"make book separate negative gap read as an option",
                {"make-book", "--input", "a", "--output", "b", "--min-gap", "-10"},
                "a value is required for '--min-gap"},
        Refused{"make book elo one above 32 bits",
                {"make-book", "--input", "a", "--output", "b", "--min-elo", "4294967296"},
                "4294967296 is not in 0..=4294967295"},
        Refused{"make book negative elo",
                {"make-book", "--input", "a", "--output", "b", "--min-elo=-1"},
                "-1 is not in 0..=4294967295"},
        Refused{"make book letters for plies",
                {"make-book", "--input", "a", "--output", "b", "--max-ply", "x"},
                "invalid value 'x'"},
        Refused{"make book count far above 32 bits",
                {"make-book", "--input", "a", "--output", "b", "--min-count", "99999999999"},
                "is not in 0..=4294967295"},
        Refused{"make book negative base seconds",
                {"make-book", "--input", "a", "--output", "b", "--min-base-seconds=-3"},
                "is not in"},
        Refused{"make book letters for a share",
                {"make-book", "--input", "a", "--output", "b", "--min-share", "abc"},
                "invalid float literal"},
        Refused{"make book hexadecimal share",
                {"make-book", "--input", "a", "--output", "b", "--min-share", "0x10"},
                "invalid float literal"},
        Refused{"make book negative threads",
                {"make-book", "--input", "a", "--output", "b", "--threads=-1"},
                "invalid digit"},
        Refused{"make book converge below its minimum",
                {"make-book", "--input", "a", "--output", "b", "--converge", "0"},
                "0 is not in 1..="},
        Refused{"make book repeated flag",
                {"make-book", "--input", "a", "--output", "b", "--stats", "--stats"},
                "cannot be used multiple times"},
        Refused{"make book repeated input",
                {"make-book", "--input", "a", "--input", "b", "--output", "c"},
                "cannot be used multiple times"}),
    [](const testing::TestParamInfo<Refused>& i) { return test::case_name(i.param.what); });

TEST(CliParse, SubcommandRecords) {
  {
    const Cli c = parse_ok({"count", "dir/games.pgn"});
    // Fatal, since the next line dereferences the command.
    ASSERT_TRUE(c.command);
    EXPECT_EQ(std::get<command::Count>(*c.command).file, "dir/games.pgn");
  }
  {
    const Cli c = parse_ok({"estimate", "x.si4"});
    EXPECT_EQ(std::get<command::Estimate>(*c.command).file, "x.si4");
  }
  EXPECT_TRUE(std::holds_alternative<command::CpuFeatures>(*parse_ok({"cpu-features"}).command));
  EXPECT_TRUE(std::holds_alternative<command::GpuFeatures>(*parse_ok({"gpu-features"}).command));
  EXPECT_TRUE(std::holds_alternative<command::CpuTopology>(*parse_ok({"cpu-topology"}).command));
  // The first word naming a subcommand starts it; import words before it are dropped.
  {
    // a.pgn has already filled the import's input when count arrives. The word still starts the
    // subcommand and is not refused as a second input file, which is what happens to "a.pgn
    // b.pgn".
    const Cli c = parse_ok({"a.pgn", "--limit", "3", "count", "b.pgn"});
    EXPECT_EQ(std::get<command::Count>(*c.command).file, "b.pgn");
  }
  // A file named like a subcommand is that subcommand's word.
  EXPECT_EQ(std::get<command::Count>(*parse_ok({"count", "count"}).command).file, "count");
}

TEST(CliParse, ExportRecord) {
  {
    // The input comes before the output here and after all options in the next block, so both
    // orders are covered.
    const Cli c = parse_ok({"export", "db/database.db", "-o", "out.pgn"});
    const auto& e = std::get<command::Export>(*c.command);
    EXPECT_EQ(e.input, "db/database.db");
    EXPECT_EQ(e.output, "out.pgn");
    EXPECT_EQ(e.max_games_per_file, 1000000u);
    EXPECT_FALSE(e.progress);
    EXPECT_EQ(e.duckdb_memory_limit, "256MB");
  }
  {
    // --progress before the subcommand belongs to the import and is ignored by the export.
    const Cli c = parse_ok({"--progress", "export", "--output", "o.pgn", "--max-games-per-file", "0",
                            "--duckdb-memory-limit", "64MB", "in.db"});
    const auto& e = std::get<command::Export>(*c.command);
    EXPECT_EQ(e.output, "o.pgn");
    EXPECT_EQ(e.input, "in.db");
    // Zero is a valid value here and is stored as 0, unlike --batch-size, which refuses it.
    EXPECT_EQ(e.max_games_per_file, 0u);
    EXPECT_FALSE(e.progress);
    EXPECT_EQ(e.duckdb_memory_limit, "64MB");
    // Import options are recorded on the Cli even when a subcommand follows, so this flag and the
    // one in the export record are separate fields.
    EXPECT_TRUE(c.progress);
  }
  // The same flag placed after the subcommand word sets the export's field: position decides which
  // record it belongs to.
  EXPECT_TRUE(std::get<command::Export>(*parse_ok({"export", "a", "-o", "b", "--progress"}).command).progress);
}

// Gives just the two required options, so every other field checked here shows its default.
TEST(CliParse, MakeBookDefaults) {
  const Cli c = parse_ok({"make-book", "--input", "g.pgn.zst", "--output", "book.bin"});
  const auto& b = std::get<command::MakeBook>(*c.command);
  EXPECT_EQ(b.input, "g.pgn.zst");
  EXPECT_EQ(b.output, "book.bin");
  EXPECT_EQ(b.min_elo, 1800u);
  EXPECT_EQ(b.min_base_seconds, 180u);
  EXPECT_EQ(b.max_ply, 20u);
  EXPECT_EQ(b.min_count, 8u);
  EXPECT_DOUBLE_EQ(b.min_share, 0.02);
  EXPECT_FALSE(b.limit);
  EXPECT_FALSE(b.stats);
  // Absence has to be expressed by an empty field, because an explicit --converge 0 is refused as
  // below the minimum of 1.
  EXPECT_FALSE(b.converge);
  EXPECT_EQ(b.threads, 0u);
  EXPECT_FALSE(b.evals);
  // This field and the next are compared with signed literals because both can be negative, unlike
  // the counts above.
  EXPECT_EQ(b.min_gap, 200);
  EXPECT_EQ(b.max_after_cp, -50);
  EXPECT_FALSE(b.debug_log);
  EXPECT_EQ(b.debug_log_limit, 1000000u);
}

// Again no value equals its default. The 32 bit options are tried at both ends of their range,
// 4294967295 for --min-elo and 0 for --min-base-seconds, and --max-ply shows that a plus sign is
// accepted.
TEST(CliParse, MakeBookValues) {
  const Cli c = parse_ok({"make-book", "--input=i", "--output", "o", "--min-elo", "4294967295",
                          "--min-base-seconds", "0", "--max-ply", "+30", "--min-count", "1", "--min-share",
                          "1e-3", "--limit", "10", "--stats", "--converge", "1000", "--threads", "4",
                          "--evals", "e.jsonl.zst", "--min-gap=-10", "--max-after-cp", "-80",
                          "--debug-log", "d.jsonl", "--debug-log-limit", "5"});
  const auto& b = std::get<command::MakeBook>(*c.command);
  EXPECT_EQ(b.min_elo, 4294967295u);
  EXPECT_EQ(b.min_base_seconds, 0u);
  EXPECT_EQ(b.max_ply, 30u);
  EXPECT_EQ(b.min_count, 1u);
  // An exponent is valid in this floating-point option, though "1e3" is refused for an integer
  // such as --skip.
  EXPECT_DOUBLE_EQ(b.min_share, 0.001);
  EXPECT_EQ(b.limit, 10u);
  EXPECT_TRUE(b.stats);
  EXPECT_EQ(b.converge, 1000u);
  EXPECT_EQ(b.threads, 4u);
  EXPECT_EQ(b.evals, "e.jsonl.zst");
  EXPECT_EQ(b.min_gap, -10);
  // "-80" was given as a separate word and is accepted, whereas --min-gap refuses a separate "-10"
  // and needs the equals sign. Whether a negative word may follow is thus a property of the single
  // option.
  EXPECT_EQ(b.max_after_cp, -80);
  EXPECT_EQ(b.debug_log, "d.jsonl");
  EXPECT_EQ(b.debug_log_limit, 5u);
}

TEST(CliParse, MinShareReadsLikeAFloat) {
  // The text is attached with an equals sign so that "-0.25" reaches the number reader instead of
  // being taken for an option. The result is returned by value because c ends with the lambda.
  auto share = [](const std::string& text) {
    const Cli c = parse_ok({"make-book", "--input", "i", "--output", "o", "--min-share=" + text});
    return std::get<command::MakeBook>(*c.command).min_share;
  };
  EXPECT_DOUBLE_EQ(share("0.5"), 0.5);
  EXPECT_DOUBLE_EQ(share("2e-2"), 0.02);
  // A negative share is read as it stands; this option checks the form of the number, not its
  // range.
  EXPECT_DOUBLE_EQ(share("-0.25"), -0.25);
  // Digits may be missing on one side of the point, before it here and after it in the next case.
  // Hexadecimal text is refused in the table above.
  EXPECT_DOUBLE_EQ(share("+.5"), 0.5);
  EXPECT_DOUBLE_EQ(share("5."), 5.0);
}

TEST(CliParse, HelpAndVersion) {
  // The first list spells out its type because the loop cannot deduce an element type from bare
  // braces alone. The last list shows that help is still answered after a valid import option.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-h"}, {"--help"}, {"help"}, {"--limit", "3", "-h"}}) {
    // Calls parse directly, since parse_ok would count a help answer as a failure.
    const CommandLine r = parse(words);
    ASSERT_TRUE(std::holds_alternative<HelpRequest>(r)) << words[0];
    EXPECT_NE(std::get<HelpRequest>(r).text.find("Usage: tavrik [OPTIONS] [INPUT] [COMMAND]"), std::string::npos);
  }
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-V"}, {"--version"}}) {
    const CommandLine r = parse(words);
    ASSERT_TRUE(std::holds_alternative<HelpRequest>(r));
    // The version answer arrives as a HelpRequest too, so a caller cannot tell it from help by
    // type. The whole text is compared, which ties this line to the program's version and to the
    // final line feed.
    EXPECT_EQ(std::get<HelpRequest>(r).text, "tavrik 0.1.0\n");
  }
  const CommandLine sub = parse({"help", "make-book"});
  ASSERT_TRUE(std::holds_alternative<HelpRequest>(sub));
  EXPECT_NE(std::get<HelpRequest>(sub).text.find("Usage: tavrik make-book [OPTIONS] --input <INPUT> --output <OUTPUT>"),
            std::string::npos);
  // export lacks both its input and its output here, yet the answer is help: the request outranks
  // the missing arguments.
  const CommandLine sub_flag = parse({"export", "--help"});
  ASSERT_TRUE(std::holds_alternative<HelpRequest>(sub_flag));
  EXPECT_NE(std::get<HelpRequest>(sub_flag).text.find("Usage: tavrik export"), std::string::npos);
}

// Help lists commands and options in definition order with defaults and allowed values.
TEST(CliParse, HelpShowsDefinitionOrderDefaultsAndAllowedValues) {
  // There is no check of the alternative first: std::get throws if the answer is not help, and
  // gtest reports the exception as a failure of this test.
  const std::string top = std::get<HelpRequest>(parse({"--help"})).text;
  // The command names end in a space so that a longer word with the same beginning does not match.
  const std::vector<std::string> order = {
      "Import chess games from PGN, ChessBase, or SCID files.", "count ", "estimate ", "cpu-features ",
      "gpu-features ", "cpu-topology ", "export ", "make-book ", "help ", "[INPUT]", "--output <OUTPUT_DIR>",
      "--format <FORMAT>", "--limit <LIMIT>", "--skip <SKIP>", "--eco-book <ECO_BOOK>", "--eco-mode <ECO_MODE>",
      "--game-id-offset <GAME_ID_OFFSET>", "--tag <TAGS>", "--progress", "--batch-size <BATCH_SIZE>",
      "--exit-on-error", "--error-log <ERROR_LOG>", "--error-log-limit <ERROR_LOG_LIMIT>",
      "--duckdb-memory-limit <DUCKDB_MEMORY_LIMIT>", "--append-to <APPEND_TO>", "--help", "--version"};
  size_t at = 0;
  for (const auto& item : order) {
    // Each search starts where the previous match ended, so an item that appears only earlier in
    // the text is not found. If "count " were found at 100, the search for "estimate " would start
    // at 106.
    const size_t found = top.find(item, at);
    // Fatal, because adding to npos wraps around: a missing "[INPUT]", 7 characters long, would
    // set the position to 6 and let later items match out of order.
    ASSERT_NE(found, std::string::npos) << item;
    at = found + item.size();
  }
  // These are searched in the whole text and not tied to an option. A single "[default: 0]" is
  // enough, although --skip and --game-id-offset both default to 0.
  for (const char* shown : {"[default: 0]", "[default: 20000]", "[default: 100000]", "[default: keep]",
                            "[default: 256MB]", "[possible values: duckdb]",
                            "[possible values: keep, fill, replace, skip]"}) {
    EXPECT_NE(top.find(shown), std::string::npos) << shown;
  }
  const std::string book = std::get<HelpRequest>(parse({"make-book", "-h"})).text;
  for (const char* shown : {"[default: 1800]", "[default: 180]", "[default: 20]", "[default: 8]",
                            "[default: 0.02]", "[default: 200]", "[default: -50]", "[default: 1000000]"}) {
    EXPECT_NE(book.find(shown), std::string::npos) << shown;
  }
  // If --min-elo were missing, find would return npos, the largest size_t, and the comparison
  // would fail as well.
  EXPECT_LT(book.find("--min-elo"), book.find("--debug-log-limit"));
}

// Matches the parser let through whose value will not read as its field's type are an
// internal failure, returned rather than ending the process, and outrank a missing argument.
TEST(CliParse, UnreadableCheckedValueIsAnInternalFailure) {
  // Builds by hand what the word parser would normally produce. The values are lists of strings
  // keyed by names with underscores, as in min_elo, and the messages below quote those keys rather
  // than the option spelling.
  ArgMatches top;
  top.values["skip"] = {"many"};
  auto r = parse_cli_matches(top);
  ASSERT_TRUE(std::holds_alternative<Status>(r));
  EXPECT_EQ(std::get<Status>(r).code(), StatusCode::internal_error);
  EXPECT_EQ(std::get<Status>(r).message(), "internal error: the value of skip does not read as its type");

  auto book = std::make_shared<ArgMatches>();
  book->values["input"] = {"a"};
  // Two things are wrong with this record: output is absent and min_elo is negative. The message
  // expected below is the one about min_elo.
  book->values["min_elo"] = {"-1"};
  ArgMatches with_book;
  with_book.subcommand_name = "make-book";
  with_book.subcommand = book;
  r = parse_cli_matches(with_book);
  ASSERT_TRUE(std::holds_alternative<Status>(r));
  EXPECT_EQ(std::get<Status>(r).message(), "internal error: the value of min_elo does not read as its type");

  ArgMatches mode;
  // The mode words are matched with their case in this second step too, so "Fill" is not taken for
  // fill.
  mode.values["eco_mode"] = {"Fill"};
  r = parse_cli_matches(mode);
  ASSERT_TRUE(std::holds_alternative<Status>(r));
  EXPECT_EQ(std::get<Status>(r).message(),
            "internal error: the value of eco_mode does not read as its type");
}

// --eco-mode is read once, into its enum, from each of its words.
TEST(CliParse, EcoModeWordsGiveTheirModes) {
  // keep is also the default, so this line alone would pass if the option were ignored; the other
  // three words show that the value is read.
  EXPECT_EQ(parse_ok({"--eco-mode", "keep"}).eco_mode, EcoMode::kKeep);
  EXPECT_EQ(parse_ok({"--eco-mode", "fill"}).eco_mode, EcoMode::kFill);
  EXPECT_EQ(parse_ok({"--eco-mode=replace"}).eco_mode, EcoMode::kReplace);
  EXPECT_EQ(parse_ok({"--eco-mode", "skip"}).eco_mode, EcoMode::kSkip);
}

}  // namespace
}  // namespace tavrik
