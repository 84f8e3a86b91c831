/*
 * Turns the texts the parser matched into the typed fields of a Cli. parse_cli_matches first hands
 * a subcommand's own matches to read_command, then reads the import options from the outer
 * matches. Both go through a Reader, which converts one field at a time and remembers failures
 * instead of stopping, so a record is filled completely before its failures are looked at.
 * format_cli_error turns a CliError from this step into printable text with a usage line.
 */
#include "cli/cli_matches.h"

#include <limits>
#include <optional>

#include "cli/command_definition.h"
#include "cli/help_text.h"
#include "cli/value_check.h"

namespace tavrik {

namespace {

// A getter that fails notes the failure and returns a placeholder, an empty text or 0. The values
// are therefore usable only once both broken() and missing_argument() have been found empty.
class Reader {
 public:
  explicit Reader(const ArgMatches& m) : m_(m) {}

  std::optional<std::string> optional_text(const std::string& id) const { return m_.value(id); }

  // Fields that always hold a value after parsing (required or defaulted).
  std::string text(const std::string& id) {
    auto v = m_.value(id);
    if (!v) {
      missing(id);
      return {};
    }
    return *v;
  }

  // An absent value is no failure here, but one that will not read is recorded and also returns
  // nullopt. Only broken() tells the two apart.
  std::optional<uint64_t> optional_u64(const std::string& id) {
    const auto v = m_.value(id);
    if (!v) return std::nullopt;
    std::string why;
    const auto n = read_unsigned(*v, why);
    if (!n) wrong_type(id);
    return n;
  }

  // An unreadable value is recorded twice, by optional_u64 as a wrong type and here as missing.
  // That is why callers look at broken() first.
  uint64_t u64(const std::string& id) {
    const auto n = optional_u64(id);
    if (!n) missing(id);
    return n.value_or(0);
  }

  int64_t i64(const std::string& id, int64_t min, int64_t max) {
    const auto v = m_.value(id);
    if (!v) {
      missing(id);
      return 0;
    }
    std::string why;
    const auto n = read_signed(*v, min, max, why);
    if (!n) {
      wrong_type(id);
      return 0;
    }
    return *n;
  }

  // Reads through the signed 64-bit path and then narrows: 4294967295 passes, while 4294967296 and
  // -1 are wrong types. If i64 has already failed, its 0 passes the range test and the failure it
  // recorded stands.
  uint32_t u32(const std::string& id) {
    const int64_t n = i64(id, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    if (n < 0 || n > int64_t{std::numeric_limits<uint32_t>::max()}) {
      wrong_type(id);
      return 0;
    }
    return static_cast<uint32_t>(n);
  }

  double f64(const std::string& id) {
    const auto v = m_.value(id);
    if (!v) {
      missing(id);
      return 0;
    }
    std::string why;
    const auto n = read_float(*v, why);
    if (!n) {
      wrong_type(id);
      return 0;
    }
    return *n;
  }

  bool flag(const std::string& id) const { return m_.has(id); }

  // Gives the values of a repeatable option; an option not given yields an empty list and no
  // failure.
  std::vector<std::string> all(const std::string& id) const {
    const auto it = m_.values.find(id);
    return it == m_.values.end() ? std::vector<std::string>{} : it->second;
  }

  // The first missing argument and the first broken invariant; a broken invariant outranks it.
  const std::optional<CliError>& missing_argument() const { return missing_; }
  const std::optional<Status>& broken() const { return broken_; }

 private:
  void missing(const std::string& id) {
    if (!missing_) missing_ = CliError{"the following required argument was not provided: " + id};
  }

  // A checked value that will not read as its field's type is a broken invariant.
  void wrong_type(const std::string& id) {
    if (!broken_) broken_ = Status::internal_error("internal error: the value of " + id + " does not read as its type");
  }

  // Held by reference, so the matches must outlive the Reader.
  const ArgMatches& m_;
  std::optional<CliError> missing_;
  std::optional<Status> broken_;
};

// The names tested here must match those in define_subcommands, and the ids must match the
// arguments defined there. An unknown name is a CliError.
std::variant<CliCommand, CliError, Status> read_command(const std::string& name, const ArgMatches& m) {
  Reader r(m);
  CliCommand command;
  if (name == "count") {
    command = command::Count{r.text("file")};
  } else if (name == "estimate") {
    command = command::Estimate{r.text("file")};
  } else if (name == "cpu-features") {
    command = command::CpuFeatures{};
  } else if (name == "gpu-features") {
    command = command::GpuFeatures{};
  } else if (name == "cpu-topology") {
    command = command::CpuTopology{};
  } else if (name == "export") {
    command::Export e;
    e.input = r.text("input");
    e.output = r.text("output");
    e.max_games_per_file = r.u64("max_games_per_file");
    e.progress = r.flag("progress");
    e.duckdb_memory_limit = r.text("duckdb_memory_limit");
    command = std::move(e);
  } else if (name == "make-book") {
    command::MakeBook b;
    b.input = r.text("input");
    b.output = r.text("output");
    b.min_elo = r.u32("min_elo");
    b.min_base_seconds = r.u32("min_base_seconds");
    b.max_ply = r.u32("max_ply");
    b.min_count = r.u32("min_count");
    b.min_share = r.f64("min_share");
    b.limit = r.optional_u64("limit");
    b.stats = r.flag("stats");
    b.converge = r.optional_u64("converge");
    b.threads = static_cast<size_t>(r.u64("threads"));
    b.evals = r.optional_text("evals");
    b.min_gap = r.i64("min_gap", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    b.max_after_cp = r.i64("max_after_cp", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    b.debug_log = r.optional_text("debug_log");
    b.debug_log_limit = r.u64("debug_log_limit");
    command = std::move(b);
  } else {
    return CliError{"the subcommand '" + name + "' wasn't recognized"};
  }
  if (r.broken()) return *r.broken();
  if (r.missing_argument()) return *r.missing_argument();
  return command;
}

}  // namespace

std::variant<Cli, CliError, Status> parse_cli_matches(const ArgMatches& m) {
  Cli cli;
  // A failure in the subcommand returns before the import options are read. When it succeeds they
  // are still read, so the outer matches must hold values such as skip and batch_size even beside
  // a subcommand.
  if (m.subcommand_name && m.subcommand) {
    auto command = read_command(*m.subcommand_name, *m.subcommand);
    if (auto* e = std::get_if<CliError>(&command)) return std::move(*e);
    if (auto* broken = std::get_if<Status>(&command)) return std::move(*broken);
    cli.command = std::move(std::get<CliCommand>(command));
  }
  Reader r(m);
  cli.input = r.optional_text("input");
  cli.output_dir = r.optional_text("output_dir");
  cli.format = r.optional_text("format");
  cli.limit = r.optional_u64("limit");
  cli.skip = r.u64("skip");
  cli.eco_book = r.optional_text("eco_book");
  cli.eco_mode = r.text("eco_mode");
  // The bounds given to i64 are those of int32_t, so the cast cannot change the value.
  cli.game_id_offset = static_cast<int32_t>(
      r.i64("game_id_offset", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  cli.tags = r.all("tags");
  cli.progress = r.flag("progress");
  cli.batch_size = static_cast<size_t>(r.u64("batch_size"));
  cli.exit_on_error = r.flag("exit_on_error");
  cli.error_log = r.optional_text("error_log");
  cli.error_log_limit = r.u64("error_log_limit");
  cli.duckdb_memory_limit = r.text("duckdb_memory_limit");
  cli.append_to = r.optional_text("append_to");
  if (r.broken()) return *r.broken();
  if (r.missing_argument()) return *r.missing_argument();
  return cli;
}

// The usage line is the top-level one, as a CliError carries a message but no subcommand name.
std::string format_cli_error(const CliError& error) {
  CommandDef fresh;
  fresh.name = kProgramName;
  const CommandDef command = build_cli_command(std::move(fresh));
  return render_error(error.message, render_usage(command, command.name));
}

}  // namespace tavrik
