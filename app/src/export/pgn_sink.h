// The PGN sink: the sink thread's state and loop. It writes the formatted games of each
// received batch in game order to the output file or to numbered chunk files, and reports
// skipped games and progress on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/buffered_file.h"
#include "export/export_batch.h"

namespace tavrik {

inline constexpr uint64_t EXPORT_PROGRESS_EVERY = 5000;

struct PgnSink {
  std::string output_path;
  std::optional<BufferedFile> current_file;
  uint64_t games_in_file = 0;
  uint64_t max_games_per_file = 0;  // 0: no limit
  bool chunked = false;
  uint32_t file_number = 0;  // files switched away from so far
  uint64_t games_written = 0;
  bool progress = false;
  uint64_t total = 0;
};

struct ExportTotals {
  uint64_t games_written = 0;
  uint64_t games_skipped = 0;
  std::optional<BufferedFile> file;  // still open, not yet flushed
};

// How the sink thread ended: with its totals, with an I/O error (the text), or with an
// internal failure (the text says which).
struct SinkOutcome {
  enum class Kind { kTotals, kIoError, kInternalFailure };
  Kind kind = Kind::kTotals;
  ExportTotals totals;
  std::string error;
};

// The receive loop; returns when the sending end is closed and the channel is empty, or at
// the first failure.
SinkOutcome run_pgn_sink(PgnSink& sink, ExportChannel::Receiver& receiver);

// The sink thread's body: runs the loop, catches whatever escapes it, and closes the
// receiving end on every way out so that the reader cannot wait for it forever.
SinkOutcome pgn_sink_thread(PgnSink sink, ExportChannel::Receiver receiver) noexcept;

}  // namespace tavrik
