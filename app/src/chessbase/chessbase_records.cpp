/*
 * Feeds the import loop with records converted in parallel but delivered in index order. select
 * fixes the range, read cuts it into blocks, and workers run convert_block on them. The Sequencer
 * then takes each record in turn, fills in the guiding texts and passes it on. select must come
 * before read and progress_rule, which both use the range it stores.
 */
#include "chessbase/chessbase_records.h"

#include <memory>
#include <utility>

#include "chessbase/convert/convert_game.h"
#include "import/import_workers.h"
#include "import/index_blocks.h"
#include "io/file.h"

namespace tavrik::chessbase {

namespace {

constexpr uint64_t kBlockRecords = 64;

// Game records are converted here; a text or an empty slot is left blank for the
// sequencer, which alone may write the texts (their file names depend on the texts before).
void convert_block(const ChessbaseSource& db, IndexBlocks::Block& block,
                   GameDecodeScratch& scratch) {
  // block.text holds record numbers here: 128 to 192 means 64 records.
  const uint64_t n = block.text.end - block.text.start;
  // The vector grows but never shrinks, so records keep their buffers between blocks. After a
  // block of 64, one of 2 leaves 64 entries with count 2, and only the first 2 are current.
  if (block.records.size() < n) block.records.resize(n);
  for (uint64_t k = 0; k < n; ++k) {
    SourceRecord& record = block.records[k];
    record.clear();
    // Set for blank records too, as the Sequencer finds the header again by this number.
    record.position = block.text.start + k;
    const CbGameHeader header = db.game_header(record.position);
    if (header.kind != CbRecordKind::game) {
      record.kind = RecordKind::blank;
      continue;
    }
    fill_source_record(convert_chessbase_record(db, record.position, header, scratch), record);
  }
  block.count = n;
}

// Hands the converted records to the loop in index order, turning the texts into their
// files and rows on the way.
class Sequencer final : public RecordSink {
 public:
  Sequencer(const ChessbaseSource& db, GuidingTextImport& texts, RecordSink& loop)
      : db_(db), texts_(texts), loop_(loop) {}

  bool take(SourceRecord& record) override {
    if (record.kind == RecordKind::blank) {
      const CbGameHeader header = db_.game_header(record.position);
      // An empty slot is passed on still blank, so the loop sees every position of the range.
      if (header.kind == CbRecordKind::text) texts_.fill(record, db_, record.position, header);
    }
    // The loop's answer goes back unchanged to whoever delivers the records.
    return loop_.take(record);
  }

 private:
  const ChessbaseSource& db_;
  GuidingTextImport& texts_;
  RecordSink& loop_;
};

}  // namespace

ChessbaseRecords::ChessbaseRecords(std::vector<io::MemoryMap> maps,
                                   std::unique_ptr<ChessbaseSource> database,
                                   texts::TextContext context, AssetFolderWarning asset_warning,
                                   bool progress, uint64_t input_size, uint64_t bytes_total)
    : maps_(std::move(maps)),
      database_(std::move(database)),
      context_(std::move(context)),
      asset_warning_(asset_warning),
      texts_(context_, asset_warning_),
      progress_(progress),
      input_size_(input_size),
      bytes_total_(bytes_total) {}

uint64_t ChessbaseRecords::select(uint64_t skip, std::optional<uint64_t> limit) {
  range_ = select_record_range(database_->game_count(), skip, limit);
  return range_.start;
}

Status ChessbaseRecords::read(RecordSink& sink) {
  const ChessbaseSource& db = *database_;
  const size_t workers = import_workers();
  IndexBlocks blocks(workers, IndexBlocks::pool_for(workers));
  Sequencer sequencer(db, texts_, sink);
  return blocks.run(
      cut_index_range(range_, kBlockRecords),
      // Each worker's decoder keeps its own scratch from block to block.
      [&db] {
        return [&db, scratch = GameDecodeScratch()](IndexBlocks::Block& block) mutable {
          convert_block(db, block, scratch);
        };
      },
      sequencer);
}

ProgressRule ChessbaseRecords::progress_rule() const {
  ProgressRule rule;
  rule.count = ProgressRule::Count::position;
  rule.input_bytes = input_size_;
  // One past the last selected record, not the number of records: skipping 100 with a limit of 50
  // ends at 150 in a large database.
  rule.end_position = range_.end;
  return rule;
}

void ChessbaseRecords::finish(std::vector<Issue>& issues) {
  texts_.report_missing_companion(issues, progress_);
}

bool ChessbaseRecords::writes_assets() const {
  if (!context_.asset_folder) return false;
  if (!io::is_folder(*context_.asset_folder)) return false;
  if (context_.companion_name) return true;
  // With no companion, the pictures subfolder is the sign that a picture was written.
  return io::is_folder(*context_.asset_folder + "/pictures");
}

}  // namespace tavrik::chessbase
