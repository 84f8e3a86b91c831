// The one loop that imports an opened ChessBase database of either generation: the records
// selected by --skip and --limit, games through the converter and guiding texts into the
// text folder, full batches to the writer, issues to the error log, progress lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/text_context.h"
#include "chessbase/convert/cb_import_state.h"
#include "chessbase/source.h"
#include "native/error_log.h"
#include "native/import_config.h"
#include "native/writer_thread.h"

namespace tavrik::chessbase {

// First record and one past the last: start = min(skip, n), end = min(n, start + limit)
// without wrapping.
struct RecordRange {
  uint64_t start = 0;
  uint64_t end = 0;
};
RecordRange select_records(uint64_t count, uint64_t skip, std::optional<uint64_t> limit);

// {"type":"progress",...} after record `position` (counted from 0), its bytes_read the
// share (position + 1) / end of the input's size, reckoned in 128 bits; 0 when end is 0.
std::string chessbase_progress_line(uint64_t games, uint64_t moves, uint64_t errors,
                                    uint64_t position, uint64_t input_size, uint64_t end);

// Returns when the range is done, leaving the last partly filled batch and the pending
// issues in `state`. Ends the process under --exit-on-error after a failed game (status 1),
// on SIGINT / SIGTERM (128 + signal, after the writer has stored what it holds) and when a
// game id would pass the largest (status 1).
void import_chessbase_database(const ChessbaseSource& source, const ImportConfig& config,
                               const archive::TextContext& context, CbImportState& state,
                               WriterHandle& writer, ErrorLog& log, uint64_t input_size);

// Moves the state's rows to the writer and starts the next batch in their place.
void send_chessbase_batch(WriterHandle& writer, CbImportState& state);

}  // namespace tavrik::chessbase
