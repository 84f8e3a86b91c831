// Reading a native database back, one window of game ids at a time, into ExportBatches
// for the PGN sink.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/status.h"
#include "columnar/duck_database.h"
#include "export/export_batch.h"

namespace tavrik {

inline constexpr int64_t EXPORT_ID_WINDOW = 20000;

// Sends every non-empty window's games, in id order; waits while the channel is full.
// Ok when all ids are read; a failure holds DuckDB's error, a conversion error, or "PGN
// writer stopped" when the sink no longer receives.
Status export_reader(DuckDatabase& connection, int64_t window, ExportChannel::Sender& sender);

// A failure ("PGN writer stopped") when the receiving end is gone.
Status send_to_pgn_writer(ExportChannel::Sender& sender, ExportBatch batch);

}  // namespace tavrik
