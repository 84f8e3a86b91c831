// Records decoded on several threads and taken back in input order. One cutter thread fills
// blocks with the raw input of a few records (PGN game texts, a range of SCID index
// entries), W decode workers turn each block into its SourceRecords, and the thread that
// calls run() hands them to the import loop's sink in input order.
//
// The blocks come from a fixed pool: the text and the records in flight (blocks queued,
// being decoded, waiting to be sequenced) never exceed the pool, whatever the input.
//
// Every thread is a CheckedWorker and every hand-off a channel. When the sink stops, or a
// thread fails, the channels close so that no thread waits on the others: the cutter sees
// no free block, the workers find their sends refused. Only a cutter waiting in a read of
// an input that stays silent (a pipe) can keep on waiting; see run().
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/checked_worker.h"
#include "base/status.h"
#include "game/record_source.h"

namespace tavrik {

template <typename Text>
struct RecordBlock {
  uint64_t sequence = 0;
  Text text;                          // the cutter's part
  std::vector<SourceRecord> records;  // [0, count) once decoded
  size_t count = 0;
};

template <typename Text>
class OrderedBlocks {
 public:
  using Block = RecordBlock<Text>;
  using BlockPtr = std::unique_ptr<Block>;

  // What the cutter uses: take() a free block (nothing once the run stops), fill its text,
  // give() it to the workers (false once the run stops).
  class Cutter {
   public:
    BlockPtr take() {
      std::optional<BlockPtr> block = owner_->free_.second.receive();
      if (!block) return nullptr;
      (*block)->sequence = sequence_;
      return std::move(*block);
    }
    bool give(BlockPtr block) {
      block->sequence = sequence_++;
      return work_.send(std::move(block));
    }

   private:
    friend class OrderedBlocks;
    Cutter(OrderedBlocks* owner, Sender<BlockPtr>& work) : owner_(owner), work_(work) {}
    OrderedBlocks* owner_;
    Sender<BlockPtr>& work_;
    uint64_t sequence_ = 0;
  };

  // cut(Cutter&) runs on the cutter thread and returns the status of the input (ok at its
  // end); make_decoder() is called once per worker and returns what it runs on each block.
  using CutFn = std::function<Status(Cutter&)>;
  using DecodeFn = std::function<void(Block&)>;
  using MakeDecoderFn = std::function<DecodeFn()>;

  // Blocks in flight for `workers` workers: enough that each has a few queued while the
  // sequencer waits for a slow one.
  static constexpr size_t pool_for(size_t workers) { return 4 * workers + 4; }

  OrderedBlocks(size_t workers, size_t pool_blocks)
      : workers_(workers == 0 ? 1 : workers),
        pool_(pool_blocks < workers_ + 2 ? workers_ + 2 : pool_blocks),
        free_(make_channel<BlockPtr>(pool_)),
        work_(make_channel<BlockPtr>(pool_)),
        done_(make_channel<Done>(pool_ + workers_ + 2)) {
    for (size_t i = 0; i < pool_; ++i) (void)free_.first.send(std::make_unique<Block>());
  }

  OrderedBlocks(const OrderedBlocks&) = delete;
  OrderedBlocks& operator=(const OrderedBlocks&) = delete;
  ~OrderedBlocks() {
    close();
    (void)join_all();
  }

  // Starts the threads, hands every record to `sink` in order until the input ends, the
  // sink stops or a thread fails, then stops and joins the threads. The status: the input's
  // (ok at its end, or the cutter's failure to read), or an internal error naming a thread
  // that failed.
  //
  // `cutter_may_wait`, asked once the sink has stopped: whether the cutter can be waiting
  // in a read of an input that stays silent (a pipe) instead of ending by itself. When the
  // sink stops early the threads are then told to stop but not waited for, and joined()
  // says false: the owner must then let this object go unreleased (the threads use it until
  // they end, the cutter perhaps only with the process).
  Status run(const CutFn& cut, const MakeDecoderFn& make_decoder, RecordSink& sink,
             const std::function<bool()>& cutter_may_wait = {}) {
    if (Status started = start(cut, make_decoder); !started.is_ok()) {
      close();
      (void)join_all();
      return started;
    }
    Status result = sequence(sink);
    close();
    if (sink_stopped_ && cutter_may_wait && !cutter_done_.load() && cutter_may_wait()) {
      joined_ = false;
      return result;
    }
    Status joined = join_all();
    if (result.is_ok() && !joined.is_ok()) return joined;
    return result;
  }

  bool joined() const { return joined_; }

 private:
  struct Done {
    BlockPtr block;        // a decoded block
    bool end = false;      // the cutter is done: `blocks` blocks in all, `status`
    uint64_t blocks = 0;
    Status status;
    const char* failed = nullptr;  // a thread that failed: its name
  };

  // What main() says of the same failure on its own thread.
  static constexpr const char* kOutOfMemory = "Out of memory";

  // Reports a thread that leaves by an exception, so the sequencer does not wait for it.
  struct FailureNote {
    Sender<Done>& done;
    const char* name;
    bool finished = false;
    ~FailureNote() {
      if (finished) return;
      Done note;
      note.failed = name;
      (void)done.send(std::move(note));
    }
  };

  Status start(const CutFn& cut, const MakeDecoderFn& make_decoder) {
    for (size_t i = 0; i < workers_; ++i) {
      Result<CheckedWorker> worker = CheckedWorker::start(
          [work = work_.second, done = done_.first, decode = make_decoder()]() mutable {
            FailureNote note{done, "Parse worker thread panicked"};
            try {
              while (std::optional<BlockPtr> block = work.receive()) {
                decode(**block);
                Done decoded;
                decoded.block = std::move(*block);
                if (!done.send(std::move(decoded))) break;
              }
            } catch (const std::bad_alloc&) {
              note.name = kOutOfMemory;
              throw;
            }
            note.finished = true;
          });
      if (!worker) return Status::internal_error("failed to spawn thread: " + worker.status().message());
      threads_.push_back(std::move(*worker));
    }
    // The workers hold their own ends; these copies must not keep the channels open.
    work_.second.close();
    // The cutter owns the sending end of the work queue: however it ends, the workers see
    // the end of the queue.
    Result<CheckedWorker> cutter =
        CheckedWorker::start([this, cut, done = done_.first, work = std::move(work_.first)]() mutable {
          FailureNote note{done, "Reader thread panicked"};
          Cutter c(this, work);
          Done end;
          try {
            end.status = cut(c);
          } catch (const std::bad_alloc&) {
            note.name = kOutOfMemory;
            throw;
          }
          end.end = true;
          end.blocks = c.sequence_;
          work.close();  // the workers end once the queue is empty
          cutter_done_.store(true);
          (void)done.send(std::move(end));
          note.finished = true;
        });
    done_.first.close();
    if (!cutter) return Status::internal_error("failed to spawn thread: " + cutter.status().message());
    threads_.push_back(std::move(*cutter));
    return Status::ok();
  }

  Status sequence(RecordSink& sink) {
    std::map<uint64_t, BlockPtr> waiting;  // decoded blocks ahead of the next one
    uint64_t next = 0;
    std::optional<uint64_t> total;
    Status input;
    for (;;) {
      if (total && next == *total) return input;
      auto found = waiting.find(next);
      if (found == waiting.end()) {
        std::optional<Done> done = done_.second.receive();
        if (!done) return Status::internal_error("Reader thread panicked");  // every thread gone
        if (done->failed) return Status::internal_error(done->failed);
        if (done->end) {
          total = done->blocks;
          input = std::move(done->status);
          continue;
        }
        const uint64_t at = done->block->sequence;
        waiting.emplace(at, std::move(done->block));
        continue;
      }
      BlockPtr block = std::move(found->second);
      waiting.erase(found);
      ++next;
      for (size_t i = 0; i < block->count; ++i) {
        if (!sink.take(block->records[i])) {
          sink_stopped_ = true;
          return Status::ok();
        }
      }
      (void)free_.first.send(std::move(block));
    }
  }

  // Closes this side's ends: the cutter finds no free block, the workers' sends fail.
  void close() {
    free_.first.close();
    work_.first.close();  // still here only when the cutter never started
    done_.second.close();
  }

  Status join_all() {
    Status first;
    for (CheckedWorker& t : threads_) {
      Status s = t.join("Parse worker thread panicked");
      if (first.is_ok() && !s.is_ok()) first = std::move(s);
    }
    threads_.clear();
    return first;
  }

  const size_t workers_;
  const size_t pool_;
  std::pair<Sender<BlockPtr>, Receiver<BlockPtr>> free_;
  std::pair<Sender<BlockPtr>, Receiver<BlockPtr>> work_;
  std::pair<Sender<Done>, Receiver<Done>> done_;
  std::vector<CheckedWorker> threads_;
  std::atomic<bool> cutter_done_{false};
  bool sink_stopped_ = false;
  bool joined_ = true;
};

}  // namespace tavrik
