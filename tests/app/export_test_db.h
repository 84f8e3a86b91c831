// Test fixtures for the export: a native database built with plain SQL (the same table
// statements the import uses).
#pragma once

#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik::test {

// Creates a DuckDB file at `path` and runs the statements on it (with both native tables
// first when `with_tables`). Fails the test on any error.
void make_database(const std::string& path, const std::vector<std::string>& statements, bool with_tables = true);

}  // namespace tavrik::test
