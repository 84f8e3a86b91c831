// The import loop's side of the record contract, through a reader that hands over a fixed
// list of records: which records take ids, count, log, print and follow up.
#include "import/import_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/duck_query.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::TempDir;

class ListSource final : public RecordSource {
 public:
  explicit ListSource(std::vector<SourceRecord> records) : records_(std::move(records)) {}
  Status read(RecordSink& sink) override {
    for (SourceRecord& r : records_) {
      if (!sink.take(r)) break;
    }
    return Status::ok();
  }
  ProgressRule progress_rule() const override {
    ProgressRule rule;
    rule.count = ProgressRule::Count::position;
    rule.input_bytes = 1000;
    rule.end_position = records_.size();
    return rule;
  }
  void finish(std::vector<Issue>& issues) override {
    Issue& closing = issues.emplace_back();
    closing.issue_class = "closing";
    closing.action = "keep";
  }
  uint64_t bytes_total() const override { return 1000; }

 private:
  std::vector<SourceRecord> records_;
};

Issue issue(const char* issue_class, const char* action) {
  Issue i;
  i.issue_class = issue_class;
  i.action = action;
  return i;
}

std::vector<SourceRecord> records() {
  std::vector<SourceRecord> list(7);
  for (size_t i = 0; i < list.size(); ++i) list[i].position = i;
  list[0].kind = RecordKind::game;  // id 1
  list[0].moves = 3;
  list[0].row.white = "first";
  list[1].kind = RecordKind::dropped_keeping_id;  // uses up id 2
  list[1].issues.push_back(issue("damage", "dropped"));
  list[1].notices.push_back({RecordNotice::Kind::warning, "record 1 warned"});
  list[1].notices.push_back({RecordNotice::Kind::game, "dropped"});
  list[2].kind =
      RecordKind::text;  // id 3, without follow-up: its issue waits for the next record's
  list[2].row.white = "text";
  list[2].issues.push_back(issue("text-format", "plain-text"));
  list[2].issues.back().game = 42;            // the loop alone numbers
  list[3].kind = RecordKind::blank;           // nothing at all
  list[4].kind = RecordKind::truncated_game;  // id 4, kept with moves missing
  list[4].moves = 2;
  list[4].row.white = "truncated";
  list[4].issues.push_back(issue("cut", "truncated"));
  list[4].issues.push_back(issue("slack", "slack"));
  list[5].kind = RecordKind::dropped;  // no id
  list[5].notices.push_back({RecordNotice::Kind::game, "dropped"});
  list[6].kind = RecordKind::game;  // id 5
  list[6].row.white = "last";
  return list;
}

TEST(ImportLoop, IdsCountsIssuesAndLinesFollowTheRecords) {
  TempDir dir;
  ImportConfig config;
  config.output_dir = dir.str() + "/db";
  config.error_log = dir.str() + "/errors.jsonl";
  config.progress = true;
  config.batch_size = 2;
  config.game_id_offset = 0;
  testing::internal::CaptureStderr();
  const Status status = run_import(config, {}, []() -> Result<std::unique_ptr<RecordSource>> {
    return std::unique_ptr<RecordSource>(std::make_unique<ListSource>(records()));
  });
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(status.is_ok()) << status.message();

  // Notices in record order; progress after positions 1 and 5 (not after 3: no follow-up).
  EXPECT_EQ(err,
            "record 1 warned\n"
            "game 2: dropped\n"
            "{\"type\":\"progress\",\"games\":1,\"moves\":3,\"errors\":1,\"bytes_read\":285}\n"
            "game 5: dropped\n"
            "{\"type\":\"progress\",\"games\":3,\"moves\":5,\"errors\":2,\"bytes_read\":857}\n"
            "{\"type\":\"complete\",\"games\":4,\"moves\":5,\"errors\":2,\"truncated\":1}\n");

  test::DuckFile db(dir.str() + "/db/database.db", test::DuckOpen::kReadOnly);
  EXPECT_EQ(db.one("SELECT string_agg(game_id || ':' || white, ',' ORDER BY game_id) FROM games"),
            "1:first,3:text,4:truncated,5:last");

  // Game numbers: games + errors once the record is counted; the closing issue after the
  // last record.
  const std::string log = test::read_file(dir.str() + "/errors.jsonl");
  const auto game_of = [&](const std::string& issue_class) {
    const size_t at = log.find("\"class\":\"" + issue_class + "\"");
    if (at == std::string::npos) return std::string("missing");
    const size_t line = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    const size_t g = log.find("\"game\":", line);
    return log.substr(g + 7, log.find(',', g) - g - 7);
  };
  EXPECT_EQ(game_of("damage"), "2");
  EXPECT_EQ(game_of("text-format"), "3");
  EXPECT_EQ(game_of("cut"), "4");
  EXPECT_EQ(game_of("slack"), "4");
  EXPECT_EQ(game_of("closing"), "0");
  EXPECT_NE(log.find("\"truncated\":1"), std::string::npos) << log;
}

}  // namespace
}  // namespace tavrik
