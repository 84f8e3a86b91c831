// AnnotationRows: rows read back as they were set, replaced fields, and a failed game's rows
// taken out again without touching the rows before them.
#include "game/annotation_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrik {
namespace {

// A row written compactly: "game/move:c=..,s=..,n=1/2".
std::string show(const AnnotationRow& r) {
  std::string out = std::to_string(r.game_id) + "/" + std::to_string(r.move_id) + ":";
  if (r.comment) out.append("c=").append(*r.comment).append(",");
  if (r.starting_comment) out.append("s=").append(*r.starting_comment).append(",");
  if (r.nags) {
    out.append("n=");
    for (uint8_t n : *r.nags) out.append(std::to_string(n)).append("/");
  }
  return out;
}

std::vector<std::string> all(const AnnotationRows& rows) {
  std::vector<std::string> out;
  for (const AnnotationRow r : rows) out.push_back(show(r));
  return out;
}

TEST(AnnotationRows, FieldsReadBackAndReplacedOnesGiveTheirBytesBack) {
  AnnotationRows rows;
  const std::vector<uint8_t> nags = {1, 14};
  size_t r = rows.add(7, 0);
  EXPECT_FALSE(rows.holds_something(r));
  rows.set_comment(r, "first comment, long enough");
  rows.set_comment(r, "second");  // the last text written: its bytes are reused
  rows.set_starting_comment(r, "");
  rows.set_nags(r, nags);
  rows.set_nags(r, std::vector<uint8_t>{});  // present but empty
  EXPECT_TRUE(rows.holds_something(r));
  r = rows.add(7, 3);
  rows.set_starting_comment(r, "before");
  rows.set_comment(r, "after");
  rows.set_starting_comment(r, "earlier text, replaced after another was written");
  rows.set_game_id(1, 8);
  EXPECT_EQ(all(rows), (std::vector<std::string>{"7/0:c=second,s=,n=", "8/3:c=after,s=earlier text, replaced after another was written,"}));
  EXPECT_EQ(rows.nag_count(0), 0u);
  // A replaced text written last takes no room; one followed by another text keeps its own.
  AnnotationRows once;
  once.set_comment(once.add(0, 0), "second");
  AnnotationRows twice;
  twice.set_comment(twice.add(0, 0), "first comment, long enough");
  twice.set_comment(0, "second");
  EXPECT_EQ(twice.bytes(), once.bytes());
  twice.set_starting_comment(0, "x");
  twice.set_comment(0, "third");
  EXPECT_EQ(twice.bytes(), once.bytes() + 1 + 5);

  AnnotationRows copy;
  for (const AnnotationRow a : rows) copy.push_back(a);
  EXPECT_EQ(all(copy), all(rows));
  rows.clear();
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows.bytes(), 0u);
  EXPECT_GE(rows.capacity(), 2u);
}

TEST(AnnotationRows, TruncateDropsTheLaterRowsWithTheirBytes) {
  AnnotationRows rows;
  const std::vector<uint8_t> nag = {3};
  rows.set_comment(rows.add(1, 0), "kept");
  rows.set_nags(rows.add(1, 2), nag);
  const size_t kept_bytes = rows.bytes();
  const size_t failed = rows.size();
  rows.add(2, 0);  // a row with nothing in it yet
  rows.set_starting_comment(rows.add(2, 1), "dropped");
  rows.set_nags(rows.size() - 1, nag);
  rows.set_comment(rows.add(2, 5), "dropped too");
  rows.truncate(failed);
  EXPECT_EQ(all(rows), (std::vector<std::string>{"1/0:c=kept,", "1/2:n=3/"}));
  EXPECT_EQ(rows.bytes(), kept_bytes);
  rows.set_comment(rows.add(3, 0), "next game");
  EXPECT_EQ(all(rows).back(), "3/0:c=next game,");
  rows.truncate(10);  // past the end: nothing changes
  EXPECT_EQ(rows.size(), 3u);

  // One game's store appended to a batch's: its rows follow with the game's id.
  AnnotationRows batch;
  batch.set_comment(batch.add(9, 4), "already there");
  batch.append(rows, 12);
  batch.append(AnnotationRows(), 13);
  EXPECT_EQ(all(batch), (std::vector<std::string>{"9/4:c=already there,", "12/0:c=kept,", "12/2:n=3/",
                                                  "12/0:c=next game,"}));
}

}  // namespace
}  // namespace tavrik
