/*
 * Opens a database and runs the statements for the games and annotations tables on it; ADD_FAILURE
 * marks the test failed without stopping it, so a caller must check for nullopt before using the
 * result.
 */
#include "support/native_tables_db.h"

#include <gtest/gtest.h>

#include "columnar/table_schema.h"

namespace tavrik::test {

std::optional<DuckDatabase> native_tables_db(const std::string& path) {
  std::string error;
  std::optional<DuckDatabase> db = DuckDatabase::open(path, DuckAccess::kReadWrite, error);
  if (!db) {
    ADD_FAILURE() << path << ": " << error;
    return std::nullopt;
  }
  for (const std::string& statement : {games_table_statement(), annotations_table_statement()}) {
    if (Status why = db->execute(statement); !why.is_ok()) {
      ADD_FAILURE() << why.message();
      return std::nullopt;
    }
  }
  return db;
}

}  // namespace tavrik::test
