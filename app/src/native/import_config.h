// The settings of one import, assembled by the import entry from the command line and the
// loaded ECO book, and handed to the chosen reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eco/eco_index.h"
#include "eco/eco_mode.h"

namespace tavrik {

struct ImportConfig {
  std::optional<uint64_t> limit;           // most games to process
  EcoMode eco_mode = EcoMode::kKeep;
  std::string duckdb_memory_limit = "256MB";
  std::optional<std::string> output_dir;   // folder of the native database
  std::optional<std::vector<std::string>> tags;  // --tag values; absent when none given
  std::optional<std::string> error_log;
  std::optional<std::string> append_to;    // ChessBase driver only
  uint64_t skip = 0;                       // SCID and ChessBase only
  std::optional<EcoIndex> eco_book;
  uint64_t batch_size = 20000;             // games per batch and progress interval
  uint64_t error_log_limit = 100000;
  int32_t game_id_offset = 0;              // first game gets offset + 1
  bool progress = false;
  bool exit_on_error = false;
};

}  // namespace tavrik
