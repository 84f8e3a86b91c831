#include "export_test_db.h"

#include <gtest/gtest.h>

#include "support/duck_query.h"

namespace tavrik::test {

const char* const kGamesTableSql =
    "CREATE TABLE games (\n"
    "                game_id INTEGER NOT NULL,\n"
    "                event VARCHAR,\n"
    "                site VARCHAR,\n"
    "                date UINTEGER,\n"
    "                round VARCHAR,\n"
    "                white VARCHAR,\n"
    "                black VARCHAR,\n"
    "                result UTINYINT,\n"
    "                white_elo USMALLINT,\n"
    "                black_elo USMALLINT,\n"
    "                eco VARCHAR,\n"
    "                annotator VARCHAR,\n"
    "                time_control VARCHAR,\n"
    "                move_count SMALLINT,\n"
    "                tags VARCHAR[],\n"
    "                move_tree USMALLINT[],\n"
    "                starting_fen VARCHAR,\n"
    "                min_wp UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wn UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wb UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wr UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_wq UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bp UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bn UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bb UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_br UTINYINT NOT NULL DEFAULT 0,\n"
    "                min_bq UTINYINT NOT NULL DEFAULT 0,\n"
    "                has_promo_w BOOLEAN NOT NULL DEFAULT FALSE,\n"
    "                has_promo_b BOOLEAN NOT NULL DEFAULT FALSE,\n"
    "                created_at TIMESTAMPTZ,\n"
    "                updated_at TIMESTAMPTZ\n"
    "                ,headers MAP(VARCHAR, VARCHAR)\n"
    "            )";

const char* const kAnnotationsTableSql =
    "CREATE TABLE annotations (\n"
    "                game_id INTEGER NOT NULL,\n"
    "                move_id INTEGER NOT NULL,\n"
    "                comment VARCHAR,\n"
    "                starting_comment VARCHAR,\n"
    "                nags UTINYINT[]\n"
    "            )";

void make_database(const std::string& path, const std::vector<std::string>& statements, bool with_tables) {
  const DuckFile db(path);
  ASSERT_TRUE(db.ok()) << path << ": " << db.open_error();
  std::vector<std::string> all;
  if (with_tables) {
    all.push_back(kGamesTableSql);
    all.push_back(kAnnotationsTableSql);
  }
  all.insert(all.end(), statements.begin(), statements.end());
  for (const std::string& sql : all) {
    const std::string error = db.run(sql);
    EXPECT_EQ(error, "") << sql;
  }
}

}  // namespace tavrik::test
