#include "chessbase/chessbase_records.h"

#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "chessbase/convert/convert_game.h"

namespace tavrik::chessbase {

RecordRange select_records(uint64_t count, uint64_t skip, std::optional<uint64_t> limit) {
  RecordRange r;
  r.start = std::min(skip, count);
  r.end = count;
  if (limit) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    r.end = std::min(count, *limit > max - r.start ? max : r.start + *limit);
  }
  return r;
}

ChessbaseRecords::ChessbaseRecords(std::vector<FileMapping> maps,
                                   std::unique_ptr<ChessbaseSource> database,
                                   archive::TextContext context, bool progress, uint64_t input_size,
                                   uint64_t bytes_total)
    : maps_(std::move(maps)),
      database_(std::move(database)),
      context_(std::move(context)),
      texts_(context_),
      progress_(progress),
      input_size_(input_size),
      bytes_total_(bytes_total) {}

uint64_t ChessbaseRecords::select(uint64_t skip, std::optional<uint64_t> limit) {
  range_ = select_records(database_->game_count(), skip, limit);
  return range_.start;
}

Status ChessbaseRecords::read(RecordSink& sink) {
  const ChessbaseSource& db = *database_;
  SourceRecord record;
  for (uint64_t i = range_.start; i < range_.end; ++i) {
    record.clear();
    record.position = i;
    const uint64_t number = games_ + errors_ + 1;
    const CbGameHeader header = db.game_header(i);
    switch (header.kind) {
      case CbRecordKind::empty:
        record.follow_up = false;  // nothing at all
        break;
      case CbRecordKind::text:
        // No error-log write, progress line or batch check after a text.
        texts_.fill(record, db, i, header, number);
        record.follow_up = false;
        break;
      case CbRecordKind::game:
        fill_source_record(convert_chessbase_record(db, i, header), number, record);
        break;
    }
    games_ += record.game ? 1 : 0;
    errors_ += record.dropped ? 1 : 0;
    if (!sink.take(record)) break;
  }
  return Status::ok();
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
  if (context_.companion_name) return true;
  if (!context_.asset_folder) return false;
  std::error_code ec;
  return std::filesystem::is_directory(*context_.asset_folder + "/pictures", ec);
}

}  // namespace tavrik::chessbase
