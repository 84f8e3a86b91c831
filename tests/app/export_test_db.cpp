/*
 * Builds a DuckDB file for the export tests, running the native table statements ahead of the
 * caller's so that inserts find their tables.
 */
#include "export_test_db.h"

#include <gtest/gtest.h>

#include "columnar/table_schema.h"
#include "support/duck_query.h"

namespace tavrik::test {

void make_database(const std::string& path, const std::vector<std::string>& statements, bool with_tables) {
  const DuckFile db(path);
  ASSERT_TRUE(db.ok()) << path << ": " << db.open_error();
  std::vector<std::string> all;
  if (with_tables) {
    all.push_back(games_table_statement());
    all.push_back(annotations_table_statement());
  }
  all.insert(all.end(), statements.begin(), statements.end());
  for (const std::string& sql : all) {
    // A failing statement is reported with its SQL, and the later ones still run.
    const std::string error = db.run(sql);
    EXPECT_EQ(error, "") << sql;
  }
}

}  // namespace tavrik::test
