#include "chessbase/chessbase_records.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "chessbase/convert/convert_game.h"
#include "import/import_workers.h"
#include "import/ordered_blocks.h"
#include "output/line_output.h"

namespace tavrik::chessbase {

namespace {

// The records of one block: [first, end).
struct RecordSpan {
  uint64_t first = 0;
  uint64_t end = 0;
};
using RecordBlocks = OrderedBlocks<RecordSpan>;

constexpr uint64_t kBlockRecords = 64;

// The notice of the record a decode worker is converting, for the reader's warnings.
thread_local std::string* g_record_notice = nullptr;

// A game record converted before its number is known: its issues and its message say game 0
// until the sequencer numbers them. A text or an empty slot is left for the sequencer
// (without follow-up, which no game record lacks).
void convert_block(const ChessbaseSource& db, RecordBlocks::Block& block) {
  const uint64_t n = block.text.end - block.text.first;
  if (block.records.size() < n) block.records.resize(n);
  std::string warnings;
  for (uint64_t k = 0; k < n; ++k) {
    SourceRecord& record = block.records[k];
    record.clear();
    record.position = block.text.first + k;
    const CbGameHeader header = db.game_header(record.position);
    if (header.kind != CbRecordKind::game) {
      record.follow_up = false;
      continue;
    }
    warnings.clear();
    g_record_notice = &warnings;
    CbConvertedGame converted = convert_chessbase_record(db, record.position, header);
    g_record_notice = nullptr;
    fill_source_record(std::move(converted), 0, record);
    if (!warnings.empty()) record.notice.insert(0, warnings);
  }
  block.count = n;
}

// Hands the converted records to the loop in index order, numbering them as the loop counts
// (games + errors + 1) and turning the texts into their files and rows on the way.
class Sequencer final : public RecordSink {
 public:
  Sequencer(const ChessbaseSource& db, GuidingTextImport& texts, RecordSink& loop)
      : db_(db), texts_(texts), loop_(loop) {}

  bool take(SourceRecord& record) override {
    const uint64_t number = games_ + errors_ + 1;
    if (!record.follow_up) {
      const CbGameHeader header = db_.game_header(record.position);
      if (header.kind == CbRecordKind::text)
        texts_.fill(record, db_, record.position, header, number);
      record.follow_up = false;  // no error-log write, progress line or batch check after it
    } else {
      for (Issue& issue : record.issues) issue.game = number;
      number_notice(record.notice, number);
    }
    games_ += record.game ? 1 : 0;
    errors_ += record.dropped ? 1 : 0;
    return loop_.take(record);
  }

 private:
  // The message of a dropped game is its notice's last line, "game 0: ...".
  static void number_notice(std::string& notice, uint64_t number) {
    static constexpr std::string_view kUnnumbered = "game 0: ";
    const size_t at = notice.rfind(kUnnumbered);
    if (at == std::string::npos || (at > 0 && notice[at - 1] != '\n')) return;
    notice.replace(at, kUnnumbered.size() - 2, "game " + std::to_string(number));
  }

  const ChessbaseSource& db_;
  GuidingTextImport& texts_;
  RecordSink& loop_;
  uint64_t games_ = 0;
  uint64_t errors_ = 0;
};

}  // namespace

void report_reader_warning(const std::string& line) {
  if (g_record_notice != nullptr) {
    *g_record_notice += line;
    *g_record_notice += '\n';
  } else {
    try_print_stderr_text(line + "\n");
  }
}

ChessbaseRecords::ChessbaseRecords(std::vector<FileMapping> maps,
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
  RecordBlocks blocks(workers, 4 * workers + 4);
  Sequencer sequencer(db, texts_, sink);
  const RecordRange range = range_;
  return blocks.run(
      [range](RecordBlocks::Cutter& cutter) {
        for (uint64_t i = range.start; i < range.end; i += kBlockRecords) {
          RecordBlocks::BlockPtr block = cutter.take();
          if (!block) break;
          block->text.first = i;
          block->text.end = std::min(range.end, i + kBlockRecords);
          if (!cutter.give(std::move(block))) break;
        }
        return Status::ok();
      },
      [&db] { return [&db](RecordBlocks::Block& block) { convert_block(db, block); }; }, sequencer);
}

ProgressRule ChessbaseRecords::progress_rule() const {
  ProgressRule rule;
  rule.by_position = true;
  rule.input_bytes = input_size_;
  rule.end_position = range_.end;
  return rule;
}

void ChessbaseRecords::finish(std::vector<Issue>& issues) {
  texts_.report_missing_companion(issues, progress_);
}

bool ChessbaseRecords::writes_assets() const {
  if (!context_.asset_folder) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(*context_.asset_folder, ec)) return false;
  if (context_.companion_name) return true;
  return std::filesystem::is_directory(*context_.asset_folder + "/pictures", ec);
}

}  // namespace tavrik::chessbase
