// An opened ChessBase database of either generation as the import loop's record source:
// the records selected by --skip and --limit in index order, each game through the game
// converter and each guiding text into the text folder with its pseudo-game row. The loop
// does the rest (ids, counters, batches, progress by record position, the error log).
//
// Games are converted on the import's decode workers, blocks of records at a time; the
// records come back in index order, and what depends on the records before (the texts
// with their file names) is done then, on the thread that hands them to the loop. The
// result is the same on any number of workers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chessbase/asset_folder_warning.h"
#include "chessbase/guiding_text_import.h"
#include "chessbase/source.h"
#include "chessbase/texts/text_context.h"
#include "game/record_range.h"
#include "game/record_source.h"
#include "io/file.h"

namespace tavrik::chessbase {

class ChessbaseRecords final : public RecordSource {
 public:
  // `database` reads the mapped `maps`, which live as long as it. `input_size` is the
  // length of the input file (progress lines share it out by record), `bytes_total` what
  // the summary reports.
  ChessbaseRecords(std::vector<io::MemoryMap> maps, std::unique_ptr<ChessbaseSource> database,
                   texts::TextContext context, AssetFolderWarning asset_warning, bool progress,
                   uint64_t input_size, uint64_t bytes_total);

  uint64_t select(uint64_t skip, std::optional<uint64_t> limit) override;
  Status read(RecordSink& sink) override;
  ProgressRule progress_rule() const override;
  // The "text-assets" issue and its warning line when texts need the missing companion.
  void finish(std::vector<Issue>& issues) override;
  uint64_t bytes_total() const override { return bytes_total_; }
  // The asset folder exists, and a companion folder was found or a picture written.
  bool writes_assets() const override;

 private:
  std::vector<io::MemoryMap> maps_;
  std::unique_ptr<ChessbaseSource> database_;  // declared after the maps it reads
  texts::TextContext context_;
  AssetFolderWarning asset_warning_;
  GuidingTextImport texts_;
  bool progress_;
  uint64_t input_size_;
  uint64_t bytes_total_;
  RecordRange range_;
};

}  // namespace tavrik::chessbase
