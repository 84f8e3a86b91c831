/*
 * Opens the database and runs the two table statements in turn, stopping at the first failure.
 * ADD_FAILURE doesn't end the test, so the caller must check for nullopt before using the result.
 */
#include "support/native_tables_db.h"

#include <gtest/gtest.h>

#include "columnar/table_schema.h"

namespace tavrik::test {

std::optional<DuckDatabase> native_tables_db(const std::string& path) {
  Result<DuckDatabase> db = DuckDatabase::open(path, DuckAccess::kReadWrite);
  if (!db) {
    ADD_FAILURE() << path << ": " << db.status().message();
    return std::nullopt;
  }
  for (const std::string& statement : {games_table_statement(), annotations_table_statement()}) {
    if (Status why = db->execute(statement); !why.is_ok()) {
      ADD_FAILURE() << why.message();
      return std::nullopt;
    }
  }
  return std::move(*db);
}

}  // namespace tavrik::test
