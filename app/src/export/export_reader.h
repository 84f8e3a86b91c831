// Reading a native database back and formatting it, one window of game ids at a time,
// into ExportBatches for the PGN sink. Several reader threads, each on a connection of its
// own, read and format every readers-th window; the batches still reach the sink in id order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/status.h"
#include "columnar/duck_database.h"
#include "export/export_batch.h"
#include "pgn_writer/export_game.h"

namespace tavrik {

// Small windows keep the rows in flight few and let writing start at once; the games of a
// window are read at once, their annotation rows (most of the memory) in parts. The
// readers are also the formatting threads, so there are as many as there are CPUs, up to
// a cap that bounds the rows in flight.
inline constexpr int64_t EXPORT_ID_WINDOW = 500;
inline constexpr int64_t EXPORT_WINDOW_PARTS = 4;
inline constexpr unsigned EXPORT_MAX_READERS = 6;
// The export reads each block of the file about once, but DuckDB keeps every block read
// until its memory limit is reached, and the default limit holds a whole database of a few
// hundred thousand games: the readers pause this often to let the cache be emptied.
inline constexpr size_t EXPORT_WINDOWS_PER_CACHE_DROP = 64;

inline constexpr const char* PGN_FORMATTING_PANICKED = "PGN formatting thread panicked";

// What the readers format a window with; the export passes format_pgn_slice. It must
// give one FormattedGame per game.
using SliceFormatter = std::vector<FormattedGame> (*)(std::span<const ExportGame>);

// A pause of every reader: every `windows` windows they wait until `run` has returned, so
// that it runs while none of them is inside DuckDB and all earlier windows have been sent.
struct ReaderPause {
  size_t windows = 0;  // 0: never
  std::function<Status()> run;
};

// Sends every game, formatted, in id order, a batch per non-empty part of a window; waits
// while the channel is full. `readers` threads (at least 1, at most one per window) take
// the windows in turn.
// Ok when all ids are read; else the failure of the first window that failed, all windows
// before it sent: DuckDB's error or a conversion error (input errors), PGN_FORMATTING_PANICKED
// (an internal error) when the formatter failed, "PGN writer stopped" when the sink no
// longer receives, the failure of a pause's `run`, or an internal error when a thread cannot
// be started.
Status export_reader(DuckDatabase& database, int64_t window, ExportChannel::Sender& sender, unsigned readers,
                     SliceFormatter formatter, const ReaderPause& pause = {});

// Whether a reader's failure is that of the formatter.
bool is_formatting_failure(const Status& status);

// A failure ("PGN writer stopped") when the receiving end is gone.
Status send_to_pgn_writer(ExportChannel::Sender& sender, ExportBatch batch);

}  // namespace tavrik
