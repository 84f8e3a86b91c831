// The parsed command line: the import options and, when a subcommand was given, its values.
// Each field's initial value is its option's default (command_definition.cpp names the
// options).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "eco/eco_mode.h"

namespace tavrik {

// One record per subcommand, fields in option order.
namespace command {

struct Count {
  std::string file;
};

struct Estimate {
  std::string file;
};

struct CpuFeatures {};
struct GpuFeatures {};
struct CpuTopology {};

struct Export {
  std::string input;
  std::string output;
  uint64_t max_games_per_file = 1000000;  // 0 = a single output file
  bool progress = false;
  std::string duckdb_memory_limit = "256MB";
};

struct MakeBook {
  std::string input;
  std::string output;
  uint32_t min_elo = 1800;
  uint32_t min_base_seconds = 180;
  uint32_t max_ply = 20;
  uint32_t min_count = 8;
  double min_share = 0.02;
  std::optional<uint64_t> limit;
  bool stats = false;
  std::optional<uint64_t> converge;  // at least 1 when present
  size_t threads = 0;                // 0 = every logical CPU
  std::optional<std::string> evals;
  int64_t min_gap = 200;
  int64_t max_after_cp = -50;
  std::optional<std::string> debug_log;
  uint64_t debug_log_limit = 1000000;
};

}  // namespace command

// Alternatives in subcommand definition order.
using CliCommand = std::variant<command::Count, command::Estimate, command::CpuFeatures,
                                command::GpuFeatures, command::CpuTopology, command::Export,
                                command::MakeBook>;

struct Cli {
  std::optional<CliCommand> command;  // none: import
  std::optional<std::string> input;   // none: standard input, read as PGN
  std::optional<std::string> output_dir;
  std::optional<std::string> format;  // checked, never read
  std::optional<uint64_t> limit;
  uint64_t skip = 0;
  std::optional<std::string> eco_book;
  EcoMode eco_mode = EcoMode::kKeep;
  int32_t game_id_offset = 0;
  std::vector<std::string> tags;
  bool progress = false;
  size_t batch_size = 20000;  // at least 1
  bool exit_on_error = false;
  std::optional<std::string> error_log;
  uint64_t error_log_limit = 100000;
  std::string duckdb_memory_limit = "256MB";
  std::optional<std::string> append_to;
};

}  // namespace tavrik
