/*
 * Turns a SCID database into decoded games for the import loop. open() loads the index and names
 * into memory and maps the game file, select() fixes the range of index entries, and read() has
 * several workers decode that range in blocks; each step needs what the one before it stored. The
 * workers only read this shared state, so they need no lock. Their games return in index order
 * through a sink that releases the game file's pages behind them.
 */
#include "import/scid_import.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "game/record_range.h"
#include "import/import_loop.h"
#include "import/import_workers.h"
#include "import/index_blocks.h"
#include "io/input_file.h"
#include "native/batch_budget.h"
#include "scid/process_scid_game.h"
#include "scid/scid4_index.h"
#include "scid/scid4_name_base.h"
#include "scid/scid5_index.h"
#include "scid/scid5_name_base.h"

namespace tavrik {

namespace {

Result<std::vector<uint8_t>> read_input(const std::string& path, const char* what) {
  io::SysResult<std::vector<uint8_t>> read = io::read_file(path);
  if (!read.ok()) return Status::input_error(std::string("Cannot read ") + what + " file: " + io::error_text(read.error));
  return std::move(read.value);
}

Status require_file(const std::string& path) {
  if (!io::status(path).ok()) return Status::input_error("Required file not found: " + path);
  return Status::ok();
}

// Index entries per block: 300 selected games make blocks of 128, 128 and 44.
constexpr uint64_t kBlockEntries = 128;

// The games of a SCID database, in index order.
class ScidRecordSource final : public RecordSource {
  // Hands the records on, giving back the pages of the game file that the games before
  // now lie in: games are stored in index order, so the workers, which are ahead of the
  // loop, read behind them no more (and a base stored otherwise only reads some again).
  class GameFilePages final : public RecordSink {
   public:
    GameFilePages(RecordSink& loop, const ScidRecordSource& source) : loop_(loop), source_(source) {}
    bool take(SourceRecord& record) override {
      // Tested only at entries 0, 1024, 2048 and so on, counted in the whole index: a run that
      // starts at 1000 first checks at 1024.
      if (record.position % kReleaseEvery == 0) {
        const uint64_t offset = source_.entries_[record.position].game_offset;
        // Releases only when the offset is more than 8 MiB past the last release: after one at 10
        // MiB, 18 MiB does nothing and 19 MiB releases. An offset behind released_ fails the test
        // too, so released_ never goes back.
        if (offset > released_ + kReleaseBytes) {
          io::release_pages_before(source_.game_file_, static_cast<size_t>(offset));
          released_ = offset;
        }
      }
      return loop_.take(record);
    }

   private:
    static constexpr uint64_t kReleaseEvery = 1024;
    static constexpr uint64_t kReleaseBytes = uint64_t{8} << 20;
    RecordSink& loop_;
    const ScidRecordSource& source_;
    uint64_t released_ = 0;
  };

 public:
  ScidRecordSource(std::string index_path, bool is_scid4) : index_path_(std::move(index_path)), is_scid4_(is_scid4) {}

  // The companions must exist, the index and the name base read, the game file map.
  Status open() {
    names_path_ = scid_companion_path(index_path_, is_scid4_ ? "sn4" : "sn5");
    games_path_ = scid_companion_path(index_path_, is_scid4_ ? "sg4" : "sg5");
    // All three are checked before any is read, so a missing game file is reported before the
    // index is parsed.
    for (const std::string* path : {&index_path_, &names_path_, &games_path_}) {
      if (Status missing = require_file(*path); !missing.is_ok()) return missing;
    }
    {
      // The scope frees the raw index bytes before the names are loaded; the entries and the
      // length stay.
      Result<std::vector<uint8_t>> index = read_input(index_path_, is_scid4_ ? ".si4" : ".si5");
      if (!index) return index.status();
      entries_ = is_scid4_ ? read_si4(*index) : read_si5(*index);
      index_length_ = index->size();
    }
    {
      Result<std::vector<uint8_t>> bytes = read_input(names_path_, is_scid4_ ? ".sn4" : ".sn5");
      if (!bytes) return bytes.status();
      if (is_scid4_) {
        Result<ScidNameBase> read = read_sn4(*bytes, names_path_);
        if (!read) return read.status();
        names_ = std::move(*read);
      } else {
        names_ = read_sn5(*bytes);
      }
    }
    Result<io::MemoryMap> mapped = io::map_input_file(games_path_);
    if (!mapped) return mapped.status();
    game_file_ = std::move(*mapped);
    io::advise_sequential(game_file_);
    return Status::ok();
  }

  uint64_t select(uint64_t skip, std::optional<uint64_t> limit) override {
    selection_ = select_record_range(entries_.size(), skip, limit);
    return selection_.start;
  }

  // The workers decode ranges of index entries; the loop takes the games back in order.
  Status read(RecordSink& loop) override {
    const size_t workers = import_workers();
    // run() gets no cutter_may_wait, so it joins its threads before it returns; that lets the
    // lambdas hold `this` and the blocks be a local.
    IndexBlocks blocks(workers, IndexBlocks::pool_for(workers));
    GameFilePages sink(loop, *this);
    return blocks.run(
        cut_index_range(selection_, kBlockEntries),
        [this, stores = AnnotationStorePool::make(kSpareRowsBytes)] {
          // Runs once per worker: each gets its own scratch, while the store pool, captured once,
          // is shared by them.
          auto scratch = std::make_shared<ScidDecodeScratch>();
          return [this, scratch, stores](IndexBlocks::Block& block) {
            decode(block, *scratch, *stores);
          };
        },
        sink);
  }

  ProgressRule progress_rule() const override {
    ProgressRule rule;
    rule.count = ProgressRule::Count::position_as_games;
    rule.input_bytes = index_length_;
    rule.end_position = selection_.end;
    return rule;
  }

  // A worker: decodes a range of games, their rows into one store.
  void decode(IndexBlocks::Block& block, ScidDecodeScratch& scratch,
              AnnotationStorePool& stores) const {
    const std::span<const uint8_t> game_bytes = game_file_.bytes();
    const size_t count = static_cast<size_t>(block.text.end - block.text.start);
    // Blocks are reused and their records only grow: 44 games after 128 leave 128 slots, and
    // block.count tells the sequencer where to stop.
    if (block.records.size() < count) block.records.resize(count);
    const std::shared_ptr<AnnotationRows> rows = stores.take();
    for (size_t k = 0; k < count; ++k) {
      const uint64_t i = block.text.start + k;
      SourceRecord& record = block.records[k];
      record.clear();
      fill_record_into(rows, record, [&](SourceRecord& r) {
        process_scid_game(entries_[i], names_, game_bytes, is_scid4_, scratch, r);
      });
      // The index in the whole database, not in the block or the selection: GameFilePages looks up
      // entries_ with it.
      record.position = i;
    }
    block.count = count;
  }

  uint64_t bytes_total() const override {
    return io::file_len(index_path_) + io::file_len(names_path_) + io::file_len(games_path_);
  }

 private:
  std::string index_path_;
  bool is_scid4_;
  std::string names_path_;
  std::string games_path_;
  std::vector<ScidIndexEntry> entries_;
  ScidNameBase names_;
  io::MemoryMap game_file_;
  uint64_t index_length_ = 0;
  RecordRange selection_;
};

}  // namespace

std::string scid_companion_path(const std::string& index_path, const char* extension) {
  // Replaces the last three characters, whatever they are: "base.si4" keeps "base." and becomes
  // "base.sn4". A path shorter than three characters gives the extension alone.
  const size_t keep = index_path.size() >= 3 ? index_path.size() - 3 : 0;
  return index_path.substr(0, keep) + extension;
}

Status run_scid_import(const std::string& input, bool is_scid4, ImportConfig config) {
  ImportRunSettings settings;
  settings.title_path = input;
  settings.error_log_at_start = false;  // the SCID import logs no issues: only its summary
  settings.source_beside_database = true;
  return run_import(std::move(config), settings, [&]() -> Result<std::unique_ptr<RecordSource>> {
    auto source = std::make_unique<ScidRecordSource>(input, is_scid4);
    // Opened before it is handed over, so a failure reaches the loop as a status and never as a
    // half-filled source.
    if (Status failed = source->open(); !failed.is_ok()) return failed;
    return std::unique_ptr<RecordSource>(std::move(source));
  });
}

}  // namespace tavrik
