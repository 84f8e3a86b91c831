#include "import/pgn_import.h"

#include <limits>
#include <memory>
#include <utility>

#include "import/import_interrupt.h"
#include "import/import_loop.h"
#include "import/pgn_game_record.h"
#include "import/pgn_input.h"
#include "pgn/pgn_stream.h"

namespace tavrik {

namespace {

// The games of a PGN input, read and built one after the other.
class PgnRecordSource final : public RecordSource {
 public:
  PgnRecordSource(std::optional<std::string> path, std::unique_ptr<ByteSource> input)
      : path_(std::move(path)), input_(std::move(input)) {}

  uint64_t select(uint64_t skip, std::optional<uint64_t> limit) override {
    // The skipped games are read too; --limit counts from the first one kept.
    if (limit) {
      const uint64_t max = std::numeric_limits<uint64_t>::max();
      options_.limit = *limit > max - skip ? max : *limit + skip;
    }
    return 0;
  }

  Status read(RecordSink& sink) override {
    InterruptibleSource interruptible(*input_);
    CountingSource counted(interruptible, &bytes_read_);
    PgnGameRecords records;
    SourceRecord record;
    const std::optional<ReadError> read_error =
        read_pgn_stream(counted, options_, [&](const PgnGameText& game) {
          record.clear();
          records.convert(game, record);
          record.bytes_read = bytes_read_;
          return sink.take(record);
        });
    if (!read_error) return Status::ok();
    // The games before the failure are stored; the run still reports that input was lost.
    return Status::input_error("Cannot read " + (path_ ? *path_ : std::string("standard input")) + ": " +
                               read_error->message);
  }

  uint64_t bytes_total() const override { return bytes_read_; }

 private:
  std::optional<std::string> path_;
  std::unique_ptr<ByteSource> input_;
  PgnStreamOptions options_;
  uint64_t bytes_read_ = 0;
};

}  // namespace

Status run_pgn_import(const std::optional<std::string>& input, ImportConfig config) {
  ImportRunSettings settings;
  settings.title_path = input;
  return run_import(std::move(config), settings, [&]() -> Result<std::unique_ptr<RecordSource>> {
    Result<std::unique_ptr<ByteSource>> opened = open_pgn_input(input);
    if (!opened) return opened.status();
    return std::unique_ptr<RecordSource>(std::make_unique<PgnRecordSource>(input, std::move(*opened)));
  });
}

}  // namespace tavrik
