/*
 * Replays a ChessBase source into memory so that a test can inspect the outcome.
 * read_chessbase_records wraps the caller's source in a forwarding object, hands that to
 * ChessbaseRecords, and passes each record the reader delivers to RecordedImport::take. There the
 * record gets its id, raises the counters and then gives up its messages, issues and row. A false
 * from take travels back through the local sink, which notes the stop for the caller.
 */
#include "support/chessbase/recorded_import.h"

#include <limits>
#include <memory>
#include <utility>

#include "chessbase/chessbase_records.h"

namespace tavrik::test {

namespace {

// A source the reader can own that reads through one the test keeps.
class BorrowedSource final : public chessbase::ChessbaseSource {
 public:
  // Holds a reference only, so the wrapped source must outlive the reader that owns this object.
  explicit BorrowedSource(const chessbase::ChessbaseSource& source) : source_(source) {}
  uint64_t game_count() const override { return source_.game_count(); }
  chessbase::CbGameHeader game_header(uint64_t i) const override { return source_.game_header(i); }
  Result<chessbase::DecodedGame> decode_game(uint64_t i,
                                             chessbase::GameDecodeScratch& scratch) const override {
    return source_.decode_game(i, scratch);
  }
  std::optional<chessbase::GameAnnotations> game_annotations(uint64_t i) const override {
    return source_.game_annotations(i);
  }
  std::optional<chessbase::GameAnnotations> read_game_annotations(
      uint64_t i, std::vector<std::string>& warnings) const override {
    return source_.read_game_annotations(i, warnings);
  }
  Result<chessbase::TextRecord> text_record(uint64_t i) const override {
    return source_.text_record(i);
  }
  const chessbase::ChessbaseNames& names() const override { return source_.names(); }

 private:
  const chessbase::ChessbaseSource& source_;
};

}  // namespace

bool RecordedImport::take(SourceRecord& record) {
  int32_t id = 0;
  if (takes_game_id(record.kind)) {
    // Tested before any counter changes, so a refused record leaves only ids_exhausted behind. Id
    // 2147483647 is still handed out; next_game_id then becomes 2147483648, which its 64 bits
    // hold, and the next record needing an id is refused.
    if (next_game_id > std::numeric_limits<int32_t>::max()) {
      ids_exhausted = true;
      return false;
    }
    id = static_cast<int32_t>(next_game_id++);
  }
  const bool text = record.kind == RecordKind::text || record.kind == RecordKind::text_not_stored;
  if (text) {
    ++texts;
  } else if (counts_as_game(record.kind)) {
    ++games;
  }
  if (is_dropped(record.kind)) ++errors;
  if (record.kind == RecordKind::truncated_game) ++truncated;
  moves += record.moves;
  // Taken after the counters are raised, so the current record is included: with 2 games and 1
  // text before it, a further game is number 4.
  const uint64_t number = games + texts + errors;
  for (const RecordNotice& notice : record.notices) {
    if (notice.kind == RecordNotice::Kind::game) {
      stderr_lines.push_back("game " + std::to_string(number) + ": " + notice.message);
    } else {
      warnings.push_back(notice.message);
    }
  }
  for (Issue& issue : record.issues) {
    // The number must be set before the move; the record's issues, like its row below, are moved
    // from afterwards.
    issue.game = number;
    issues.push_back(std::move(issue));
  }
  if (is_stored(record.kind)) {
    record.row.game_id = id;
    game_rows.push_back(std::move(record.row));
    annotation_rows.append(record.annotations, id);
  }
  return true;
}

bool read_chessbase_records(RecordedImport& into, const chessbase::ChessbaseSource& source,
                            uint64_t first, std::optional<uint64_t> count) {
  chessbase::ChessbaseRecords records({}, std::make_unique<BorrowedSource>(source),
                                      texts::TextContext{}, chessbase::AssetFolderWarning(false),
                                      false, 0, 0);
  (void)records.select(first, count);
  // The result of read is discarded, so this flag alone tells the caller that the sink ended the
  // reading.
  bool stopped = false;
  struct Stops final : RecordSink {
    RecordedImport& into;
    bool& stopped;
    Stops(RecordedImport& i, bool& s) : into(i), stopped(s) {}
    bool take(SourceRecord& record) override {
      if (into.take(record)) return true;
      stopped = true;
      return false;
    }
  } sink(into, stopped);
  (void)records.read(sink);
  return !stopped;
}

}  // namespace tavrik::test
