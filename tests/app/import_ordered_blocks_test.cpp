// Records decoded on several workers come back in input order, and every way a run can end
// early (the sink stops, a worker or the cutter fails, the input fails) returns without a
// thread left waiting.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/channel.h"
#include "import/ordered_blocks.h"

namespace tavrik {
namespace {

// A block's text: the first record number and how many follow.
struct Range {
  uint64_t first = 0;
  size_t count = 0;
};
using Blocks = OrderedBlocks<Range>;

// Cuts `records` records into blocks of `per_block`, then returns `end`.
Blocks::CutFn cut_ranges(uint64_t records, size_t per_block, Status end = Status::ok()) {
  return [=](Blocks::Cutter& cutter) {
    for (uint64_t at = 0; at < records; at += per_block) {
      Blocks::BlockPtr block = cutter.take();
      if (!block) return Status::ok();
      block->text.first = at;
      block->text.count = static_cast<size_t>(std::min<uint64_t>(per_block, records - at));
      if (!cutter.give(std::move(block))) return Status::ok();
    }
    return end;
  };
}

// Each record gets its number as its position; `fail_at` makes the worker that meets that
// record throw `kind` (0: none, 1: a runtime error, 2: out of memory).
Blocks::MakeDecoderFn numbering(uint64_t fail_at = UINT64_MAX, int kind = 0) {
  return [=] {
    return [=](Blocks::Block& block) {
      if (block.records.size() < block.text.count) block.records.resize(block.text.count);
      for (size_t i = 0; i < block.text.count; ++i) {
        const uint64_t n = block.text.first + i;
        if (n == fail_at && kind == 1) throw std::runtime_error("decoder failed");
        if (n == fail_at && kind == 2) throw std::bad_alloc();
        block.records[i].clear();
        block.records[i].position = n;
      }
      block.count = block.text.count;
    };
  };
}

struct Collect final : RecordSink {
  std::vector<uint64_t> seen;
  uint64_t stop_after = UINT64_MAX;
  bool take(SourceRecord& record) override {
    seen.push_back(record.position);
    return seen.size() < stop_after;
  }
};

bool in_order(const std::vector<uint64_t>& seen) {
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] != i) return false;
  }
  return true;
}

TEST(OrderedBlocks, HandsEveryRecordOverInInputOrder) {
  for (size_t workers : {1u, 3u, 8u}) {
    Blocks blocks(workers, 2);
    Collect sink;
    EXPECT_TRUE(blocks.run(cut_ranges(10007, 13), numbering(), sink).is_ok());
    ASSERT_EQ(sink.seen.size(), 10007u) << workers;
    EXPECT_TRUE(in_order(sink.seen)) << workers;
    EXPECT_TRUE(blocks.joined());
  }
}

TEST(OrderedBlocks, AnInputFailureComesAfterTheRecordsBeforeIt) {
  Blocks blocks(4, 8);
  Collect sink;
  const Status status = blocks.run(cut_ranges(500, 7, Status::input_error("Cannot read x: broken")), numbering(), sink);
  EXPECT_EQ(status.message(), "Cannot read x: broken");
  EXPECT_EQ(sink.seen.size(), 500u);
  EXPECT_TRUE(in_order(sink.seen));
}

TEST(OrderedBlocks, ASinkThatStopsEndsTheRunWhileTheInputGoesOn) {
  Blocks blocks(3, 4);
  Collect sink;
  sink.stop_after = 25;
  // The cutter would go on for ever; it stops once no free block comes back.
  EXPECT_TRUE(blocks.run(cut_ranges(UINT64_MAX, 5), numbering(), sink).is_ok());
  EXPECT_EQ(sink.seen.size(), 25u);
  EXPECT_TRUE(in_order(sink.seen));
}

TEST(OrderedBlocks, AFailingThreadEndsTheRunAsAnInternalError) {
  struct Failure {
    Blocks::CutFn cut;
    Blocks::MakeDecoderFn decode;
    const char* message;
  };
  const Blocks::CutFn cutter_throws = [](Blocks::Cutter& cutter) -> Status {
    Blocks::BlockPtr block = cutter.take();
    block->text.count = 0;
    (void)cutter.give(std::move(block));
    throw std::runtime_error("cutter failed");
  };
  const std::vector<Failure> failures = {
      {cut_ranges(UINT64_MAX, 3), numbering(40, 1), "Parse worker thread panicked"},
      {cut_ranges(UINT64_MAX, 3), numbering(40, 2), "Out of memory"},
      {cutter_throws, numbering(), "Reader thread panicked"},
  };
  for (const Failure& f : failures) {
    for (size_t workers : {1u, 4u}) {
      Blocks blocks(workers, 6);
      Collect sink;
      const Status status = blocks.run(f.cut, f.decode, sink);
      EXPECT_EQ(status.exit_status(), 101) << f.message;
      EXPECT_EQ(status.message(), f.message);
      EXPECT_LE(sink.seen.size(), 40u);
      EXPECT_TRUE(in_order(sink.seen));
    }
  }
}

// A cutter that waits for input which never comes is not waited for when the sink stops;
// it ends once its input does.
TEST(OrderedBlocks, ACutterWaitingForInputIsLeftWhenTheSinkStops) {
  auto channel = make_channel<int>(1);
  Sender<int>& release = channel.first;
  Receiver<int>& wait = channel.second;
  Blocks blocks(2, 4);
  Collect sink;
  sink.stop_after = 3;
  const Blocks::CutFn waits = [&wait](Blocks::Cutter& cutter) {
    for (uint64_t at = 0; at < 6; at += 3) {
      Blocks::BlockPtr block = cutter.take();
      if (!block) return Status::ok();
      block->text.first = at;
      block->text.count = 3;
      if (!cutter.give(std::move(block))) return Status::ok();
    }
    (void)wait.receive();  // input that stays silent until the test ends it
    return Status::ok();
  };
  EXPECT_TRUE(blocks.run(waits, numbering(), sink, [] { return true; }).is_ok());
  EXPECT_EQ(sink.seen.size(), 3u);
  EXPECT_FALSE(blocks.joined());
  (void)release.send(1);  // the destructor now joins the cutter
}

}  // namespace
}  // namespace tavrik
