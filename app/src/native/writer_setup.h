// Everything the writer thread needs: the open database and the per-game rules. Built by
// open_native_database, owned by one thread at a time; destroying it closes the database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "columnar/duck_database.h"
#include "columnar/table_schema.h"
#include "eco/eco_index.h"
#include "eco/eco_mode.h"

namespace tavrik {

struct WriterSetup {
  EcoMode eco_mode = EcoMode::kKeep;
  DuckDatabase connection;                       // database.db, read-write
  std::string memory_limit;                      // DuckDB's memory limit in force, no quotes
  std::optional<std::vector<std::string>> extra_tags;  // --tag values in order
  const TableSchema* games_schema = &tavrik::games_schema();
  const TableSchema* annotations_schema = &tavrik::annotations_schema();
  std::optional<EcoIndex> eco_book;
};

}  // namespace tavrik
