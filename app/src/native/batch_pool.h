// Emptied batches handed back by the writer thread, so the reader refills lists that have
// already grown (and whose pages are already mapped) instead of growing fresh ones for
// every batch. Holds at most two; the writer frees any beyond that.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "native/game_batch.h"

namespace tavrik {

class BatchPool {
 public:
  static constexpr size_t kMaxSpares = 2;

  // Empties the batch (keeping its room) and keeps it when there is space.
  void give(GameBatch batch);
  // A spare batch, empty; nullopt when none is waiting.
  std::optional<GameBatch> take();

 private:
  std::mutex mutex_;
  std::vector<GameBatch> spares_;
};

}  // namespace tavrik
