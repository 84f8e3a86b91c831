// Test fixtures for the export: a native database built with plain SQL (the same table
// statements the import uses), a scratch folder, and running a function in a child process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavrik::test {

extern const char* const kGamesTableSql;
extern const char* const kAnnotationsTableSql;

// Creates a DuckDB file at `path` and runs the statements on it (with both native tables
// first when `with_tables`). Fails the test on any error.
void make_database(const std::string& path, const std::vector<std::string>& statements, bool with_tables = true);

// A fresh folder under the system temporary folder, removed with everything in it.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct ChildResult {
  int status = -1;
  std::string out, err;
};
// Runs `body` in a forked child whose standard output and error are captured; the child
// ends with the value `body` returns, unless it ends the process itself.
ChildResult run_in_child(const std::function<int()>& body);
// Runs a program with arguments, capturing both streams.
ChildResult run_program(const std::vector<std::string>& argv);

}  // namespace tavrik::test
