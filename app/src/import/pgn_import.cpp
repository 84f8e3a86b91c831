#include "import/pgn_import.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "import/import_interrupt.h"
#include "import/import_loop.h"
#include "import/import_workers.h"
#include "import/ordered_blocks.h"
#include "import/pgn_input.h"
#include "io/file.h"
#include "native/batch_budget.h"
#include "pgn/pgn_stream.h"
#include "pgn_build/pgn_game_record.h"

namespace tavrik {

namespace {

// The game texts of one block, as the reader thread split them off the input.
struct PgnBlockText {
  std::vector<PgnGameText> games;   // [0, count)
  std::vector<uint64_t> bytes_read;  // the input bytes read when each game was complete
  size_t count = 0;
  size_t bytes = 0;
};

// A block goes to the workers once it holds this many games or its share of the byte
// budget in text.
constexpr size_t kBlockGames = 64;

void copy_game(const PgnGameText& from, PgnGameText& to) {
  to.tags.clear();
  for (const TagPair& tag : from.tags) {
    TagPair& slot = to.tags.next_slot();
    slot.name.assign(tag.name);
    slot.value.assign(tag.value);
    to.tags.commit();
  }
  to.movetext.assign(from.movetext);
  to.oversized = from.oversized;
}

size_t text_bytes(const PgnGameText& game) {
  size_t n = game.movetext.size();
  for (const TagPair& tag : game.tags) n += tag.name.size() + tag.value.size();
  return n;
}

// Before each read of an input that may wait for more (a pipe), the games already split
// off go to the workers, so none waits for input that has not come.
class HandOverBeforeRead final : public ByteSource {
 public:
  HandOverBeforeRead(ByteSource& inner, std::function<bool()> hand_over)
      : inner_(inner), hand_over_(std::move(hand_over)) {}
  ReadResult read(char* buf, size_t n) override {
    if (hand_over_ && !hand_over_()) return {};  // the run stops: read no more
    return inner_.read(buf, n);
  }

 private:
  ByteSource& inner_;
  std::function<bool()> hand_over_;
};

// Whether reading the input can wait for more bytes: anything but a regular file or a ZIP
// member (standard input, a named pipe).
bool input_may_wait(const std::optional<std::string>& path) {
  if (path && is_zip_path(*path)) return false;
  const io::SysResult<io::FileStatus> st = path ? io::status(*path) : io::status(STDIN_FILENO);
  return !st.ok() || st.value.type != io::FileType::regular;
}

// What the reader thread works with. Shared with it, so that a thread left waiting for
// input when the run ends early never outlives what it uses.
struct PgnCutState {
  std::optional<std::string> path;
  std::unique_ptr<ByteSource> input;
  bool may_wait = false;
  size_t block_bytes = 0;
  PgnStreamOptions options;
  std::atomic<uint64_t> bytes_read{0};
};

using PgnBlocks = OrderedBlocks<PgnBlockText>;

PgnBlocks::BlockPtr fresh_block(PgnBlocks::Cutter& cutter) {
  PgnBlocks::BlockPtr block = cutter.take();
  if (block) {
    block->text.count = 0;
    block->text.bytes = 0;
  }
  return block;
}

// The reader thread: splits the input into games and gathers them into blocks.
Status cut_pgn_blocks(PgnCutState& state, PgnBlocks::Cutter& cutter) {
  take_import_interrupts();  // only the reading thread: a signal cuts its wait for input short
  InterruptibleSource interruptible(*state.input);
  uint64_t bytes_read = 0;
  CountingSource counted(interruptible, &bytes_read);
  PgnBlocks::BlockPtr block = fresh_block(cutter);
  const auto give = [&]() -> bool {
    if (!block) return false;
    if (block->text.count == 0) return true;
    if (!cutter.give(std::move(block))) return false;
    block = fresh_block(cutter);
    return block != nullptr;
  };
  HandOverBeforeRead input(counted, state.may_wait ? std::function<bool()>(give) : std::function<bool()>());
  const std::optional<ReadError> read_error = read_pgn_stream(input, state.options, [&](const PgnGameText& game) {
    if (!block) return false;
    PgnBlockText& text = block->text;
    if (text.count == text.games.size()) {
      text.games.emplace_back();
      text.bytes_read.emplace_back();
    }
    copy_game(game, text.games[text.count]);
    text.bytes_read[text.count] = bytes_read;
    text.bytes += text_bytes(game);
    ++text.count;
    if (text.count >= kBlockGames || text.bytes >= state.block_bytes) return give();
    return true;
  });
  (void)give();
  state.bytes_read.store(bytes_read);
  if (!read_error) return Status::ok();
  // The games before the failure are stored; the run still reports that input was lost.
  return Status::input_error("Cannot read " + (state.path ? *state.path : std::string("standard input")) + ": " +
                             read_error->message);
}

// A worker: builds every game of a block, their rows into one store.
void decode_pgn_block(PgnGameRecords& records, AnnotationStorePool& stores, PgnBlocks::Block& block) {
  const PgnBlockText& text = block.text;
  if (block.records.size() < text.count) block.records.resize(text.count);
  const std::shared_ptr<AnnotationRows> rows = stores.take();
  for (size_t i = 0; i < text.count; ++i) {
    SourceRecord& record = block.records[i];
    record.clear();
    fill_record_into(rows, record, [&](SourceRecord& r) { records.convert(text.games[i], r); });
    record.bytes_read = text.bytes_read[i];
  }
  block.count = text.count;
}

// Hands the records on, counting them.
struct CountingSink final : RecordSink {
  explicit CountingSink(RecordSink& loop) : loop(loop) {}
  bool take(SourceRecord& record) override {
    ++taken;
    return loop.take(record);
  }
  RecordSink& loop;
  uint64_t taken = 0;
};

// The games of a PGN input: a reader thread splits the input into games with the one game
// splitter and gathers them into blocks, the workers build each game, and the loop takes
// them back in input order.
class PgnRecordSource final : public RecordSource {
 public:
  PgnRecordSource(std::optional<std::string> path, std::unique_ptr<ByteSource> input)
      : state_(std::make_shared<PgnCutState>()) {
    state_->may_wait = input_may_wait(path);
    state_->path = std::move(path);
    state_->input = std::move(input);
  }

  ~PgnRecordSource() override {
    // Threads that may still wait for input use the blocks until they end.
    if (blocks_ && !blocks_->joined()) (void)blocks_.release();
  }

  uint64_t select(uint64_t skip, std::optional<uint64_t> limit) override {
    // The skipped games are read too; --limit counts from the first one kept.
    if (limit) {
      const uint64_t max = std::numeric_limits<uint64_t>::max();
      state_->options.limit = *limit > max - skip ? max : *limit + skip;
    }
    return 0;
  }

  Status read(RecordSink& loop) override {
    const size_t workers = import_workers();
    const size_t pool = PgnBlocks::pool_for(workers);
    state_->block_bytes = block_text_budget(pool);
    blocks_ = std::make_unique<PgnBlocks>(workers, pool);
    CountingSink sink(loop);
    Status status = blocks_->run(
        [state = state_](PgnBlocks::Cutter& cutter) { return cut_pgn_blocks(*state, cutter); },
        [stores = AnnotationStorePool::make(kSpareRowsBytes)] {
          auto records = std::make_shared<PgnGameRecords>();
          return [records, stores](PgnBlocks::Block& block) { decode_pgn_block(*records, *stores, block); };
        },
        sink, [this, &sink] {
          // At the limit the reader stops by itself; otherwise it may wait for input.
          return state_->may_wait && !(state_->options.limit && sink.taken >= *state_->options.limit);
        });
    // The reader thread took the interrupts; a signal from now on is this thread's.
    take_import_interrupts();
    return status;
  }

  uint64_t bytes_total() const override { return state_->bytes_read.load(); }

 private:
  std::shared_ptr<PgnCutState> state_;
  std::unique_ptr<PgnBlocks> blocks_;
};

}  // namespace

Status run_pgn_import(const std::optional<std::string>& input, ImportConfig config) {
  ImportRunSettings settings;
  settings.title_path = input;
  settings.reader_takes_interrupts = true;
  settings.source_beside_database = true;
  return run_import(std::move(config), settings, [&]() -> Result<std::unique_ptr<RecordSource>> {
    Result<std::unique_ptr<ByteSource>> opened = open_pgn_input(input);
    if (!opened) return opened.status();
    return std::unique_ptr<RecordSource>(std::make_unique<PgnRecordSource>(input, std::move(*opened)));
  });
}

}  // namespace tavrik
