#include "native/batch_pool.h"

#include <utility>

namespace tavrik {

void BatchPool::give(GameBatch batch) {
  // The rows are destroyed here, on the giving thread, not under the lock.
  batch.game_rows.clear();
  batch.annotation_rows.clear();
  std::lock_guard lock(mutex_);
  if (spares_.size() < kMaxSpares) spares_.push_back(std::move(batch));
}

std::optional<GameBatch> BatchPool::take() {
  std::lock_guard lock(mutex_);
  if (spares_.empty()) return std::nullopt;
  GameBatch batch = std::move(spares_.back());
  spares_.pop_back();
  return batch;
}

}  // namespace tavrik
