#include "columnar/batch_store.h"

#include <exception>
#include <system_error>

namespace tavrik {

BatchStore::BatchStore(const DuckDatabase& db) : db_(db) {}

BatchStore::~BatchStore() { finish(); }

std::optional<std::string> BatchStore::finish() {
  if (pending_.joinable()) pending_.join();
  pending_rows_.clear();
  return pending_failure_;
}

std::optional<std::string> BatchStore::store(const std::vector<GameRow>& games,
                                             std::vector<AnnotationRow> annotations) {
  if (pending_failure_) return pending_failure_;
  if (!games.empty()) {
    if (auto failure = games_.append(db_.connection(), games)) {
      finish();  // let the previous batch's annotations land
      return failure;
    }
  }
  if (auto failure = finish()) return failure;
  if (!second_) {
    second_ = db_.connect_again();
    if (!second_) return "Failed to create annotations appender: cannot open a second connection";
  }
  spare_rows_ = std::move(pending_rows_);  // stored and emptied by finish()
  spare_rows_.clear();
  pending_rows_ = std::move(annotations);
  try {
    pending_ = std::thread([this] {
      try {
        pending_failure_ = notes_.append(second_->get(), pending_rows_);
      } catch (const std::exception& e) {
        pending_failure_ = std::string("Failed to append annotations batch: ") + e.what();
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: store them here.
    pending_failure_ = notes_.append(second_->get(), pending_rows_);
    return pending_failure_;
  }
  return std::nullopt;
}

}  // namespace tavrik
