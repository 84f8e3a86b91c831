#include "columnar/batch_store.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "base/checked_worker.h"
#include "columnar/duckdb_handles.h"

namespace tavrik {

namespace {

// `why` with `context` put before its message.
Status with_context(const char* context, const Status& why) {
  return Status::internal_error(std::string(context) + ": " + why.message());
}

// Whether failure `why` is to be reported instead of `noted`, which it comes `earlier` than
// (in row order) or not: one that only tells that another failure invalidated the database
// gives way to that one, which names the cause (the file and the system's reason).
bool reported_before(const Status& why, bool earlier, const Status& noted) {
  if (why.is_ok()) return false;
  if (noted.is_ok()) return true;
  const bool consequence = is_after_invalidation(why);
  if (consequence != is_after_invalidation(noted)) return !consequence;
  return earlier;
}

// The first of `failures`, in the order given, to report; ok when none failed.
Status first_failure(std::initializer_list<const Status*> failures) {
  Status first;
  for (const Status* why : failures) {
    if (reported_before(*why, false, first)) first = *why;
  }
  return first;
}

// Row groups per part, `groups` in all, as even as whole groups allow.
std::vector<size_t> part_groups(size_t groups, size_t n) {
  std::vector<size_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = groups / n + (i < groups % n ? 1 : 0);
  return out;
}

}  // namespace

BatchStore::BatchStore(const DuckDatabase& db, BatchStoreOptions options)
    : db_(db), options_(options), order_(std::make_unique<CommitOrder>()) {
  options_.annotation_connections = std::max<size_t>(1, options_.annotation_connections);
  options_.least_part_rows = std::max<size_t>(1, options_.least_part_rows);
  options_.row_group_rows = std::max<size_t>(1, options_.row_group_rows);
  // Connected now, while the first batch is still being read; one that fails is tried
  // again when a batch needs it.
  for (size_t i = 0; i < 2 * options_.annotation_connections; ++i) {
    std::optional<DuckConnection> more = db_.connect_again();
    if (!more) break;
    lanes_.push_back(std::make_unique<Lane>());
    lanes_.back()->connection = std::move(*more);
  }
}

BatchStore::~BatchStore() {
  drain();
  (void)join_games();
  roll_back_games();
}

void BatchStore::CommitOrder::note(uint64_t part, Status why) {
  if (!reported_before(why, part < failure_part, failure)) return;
  failure_part = part;
  failure = std::move(why);  // no copy: a destructor may note it with no memory left
}

Status BatchStore::join_lane(Lane& lane) {
  if (!lane.thread) return Status::ok();
  Status joined = lane.thread->join("Failed to append annotations batch: helper thread panicked");
  lane.thread.reset();
  if (!joined.is_ok()) {
    // The part did not end its own way; nothing after it may commit.
    std::lock_guard lock(order_->mutex);
    order_->committing = false;
    if (order_->failure.is_ok()) order_->failure = joined;
  }
  return joined;
}

void BatchStore::drain() {
  for (const std::unique_ptr<Lane>& lane : lanes_) (void)join_lane(*lane);
}

Status BatchStore::part_failure() {
  std::lock_guard lock(order_->mutex);
  return order_->failure;
}

Status BatchStore::fail(Status why) {
  // The parts before a failed one still commit; those after it roll back in their turn.
  drain();
  (void)join_games();
  roll_back_games();
  failure_ = std::move(why);
  return failure_;
}

void BatchStore::roll_back_games() {
  if (games_open_) (void)db_.roll_back();
  games_open_ = false;
  games_pending_ = 0;
}

Status BatchStore::commit_games() {
  if (!games_open_) return Status::ok();
  games_open_ = false;
  games_pending_ = 0;
  if (Status why = run_statement(db_.connection(), "COMMIT"); !why.is_ok()) {
    return with_context("Failed to commit games batch", why);
  }
  return Status::ok();
}

void BatchStore::run_part(Lane& lane, uint64_t part, uint64_t batch_first, const AnnotationParts& rows,
                          size_t first, size_t end) {
  CommitOrder& order = *order_;
  // However this part ends, it counts as appended and passes the turn on, or the caller
  // and the later parts would wait forever; a part that ends without its result fails.
  struct Turn {
    CommitOrder& order;
    uint64_t part;
    bool appended = false;
    bool passed = false;
    // This part's failure, made in a destructor: when even its text finds no memory, the
    // short one that needs none.
    static Status unended() {
      try {
        return Status::internal_error("Failed to append annotations batch");
      } catch (const std::bad_alloc&) {
        return Status::internal_error("Out of memory");
      }
    }
    ~Turn() {
      if (appended && passed) return;
      std::unique_lock lock(order.mutex);
      if (!appended) {
        --order.appending;
        order.changed.notify_all();
      }
      if (!passed) {
        order.changed.wait(lock, [&] { return order.turn == part; });
        order.committing = false;
        order.note(part, unended());
        ++order.turn;
        order.changed.notify_all();
      }
    }
  } turn{order, part};

  const duckdb_connection connection = lane.connection.get();
  Status result = run_statement(connection, "BEGIN TRANSACTION");
  const bool began = result.is_ok();
  if (!began) result = with_context("Failed to append annotations batch", result);
  if (began) {
    try {
      result = lane.writer.append(connection, rows, first, end);
    } catch (const std::exception& e) {
      result = Status::internal_error(std::string("Failed to append annotations batch: ") + e.what());
    }
  }
  // From here on the rows are not touched: the caller may let them go.
  std::unique_lock lock(order.mutex);
  --order.appending;
  turn.appended = true;
  // Seen by the caller at once; the parts before this one still commit.
  order.note(part, result);
  order.changed.notify_all();
  order.changed.wait(lock, [&] {
    return order.turn == part && (part >= order.commit_limit || order.games_through >= batch_first);
  });
  const bool commit = order.committing && result.is_ok() && part < order.commit_limit;
  lock.unlock();
  if (commit) {
    if (Status why = run_statement(connection, "COMMIT"); !why.is_ok()) {
      result = with_context("Failed to commit annotations batch", why);
    }
  } else if (began) {
    (void)lane.connection.roll_back();
  }
  lock.lock();
  if (!result.is_ok()) {
    order.committing = false;
    order.note(part, result);
  }
  ++order.turn;
  turn.passed = true;
  order.changed.notify_all();
}

Status BatchStore::start_annotations(const AnnotationParts& rows) {
  const size_t parts =
      std::clamp<size_t>(rows.size() / options_.least_part_rows, 1, options_.annotation_connections);
  while (lanes_.size() < 2 * parts) {
    std::optional<DuckConnection> more = db_.connect_again();
    if (!more) {
      if (lanes_.empty()) {
        return Status::internal_error("Failed to create annotations appender: cannot open a second connection");
      }
      break;  // fewer parts in flight, then
    }
    lanes_.push_back(std::make_unique<Lane>());
    lanes_.back()->connection = std::move(*more);
  }
  // Parts of whole row groups, the last one taking the rest.
  const size_t groups = (rows.size() + options_.row_group_rows - 1) / options_.row_group_rows;
  const size_t n = std::max<size_t>(1, std::min({parts, lanes_.size(), groups}));
  const std::vector<size_t> sizes = part_groups(groups, n);
  uint64_t batch_first;
  {
    std::lock_guard lock(order_->mutex);
    batch_first = order_->next_part;
  }
  size_t first = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t end = i + 1 == n ? rows.size() : std::min(rows.size(), first + sizes[i] * options_.row_group_rows);
    Lane& lane = *lanes_[next_lane_];
    next_lane_ = (next_lane_ + 1) % lanes_.size();
    // Its last part is appended (the caller waited for that), so it only waits for the
    // parts before it to commit, which are all appended too.
    if (Status joined = join_lane(lane); !joined.is_ok()) return joined;
    uint64_t part;
    {
      std::lock_guard lock(order_->mutex);
      part = order_->next_part++;
      ++order_->appending;
    }
    Result<CheckedWorker> thread = CheckedWorker::start(
        [this, &lane, part, batch_first, &rows, first, end] { run_part(lane, part, batch_first, rows, first, end); });
    if (thread) {
      lane.thread = std::move(*thread);
    } else {
      // Without a thread it runs here: every part before it is on its way already.
      run_part(lane, part, batch_first, rows, first, end);
    }
    first = end;
  }
  return Status::ok();
}

void BatchStore::wait_appended() {
  std::unique_lock lock(order_->mutex);
  order_->changed.wait(lock, [&] { return order_->appending == 0; });
}

Status BatchStore::append_games(const std::vector<GameRow>& games) {
  const duckdb_connection connection = db_.connection();
  if (!games_open_) {
    if (Status why = run_statement(connection, "BEGIN TRANSACTION"); !why.is_ok()) {
      return with_context("Failed to append games batch", why);
    }
    games_open_ = true;
  }
  Status failure;
  try {
    failure = games_.append(connection, games);
  } catch (const std::exception& e) {
    // Caught here: the annotations' threads may still be running.
    failure = Status::internal_error(std::string("Failed to append games batch: ") + e.what());
  }
  return failure;
}

Status BatchStore::start_games(std::vector<GameRow> games) {
  if (Status before = join_games(); !before.is_ok()) return before;
  uint64_t later_parts;  // the first part of the batches after this one
  {
    std::lock_guard lock(order_->mutex);
    later_parts = order_->next_part;
  }
  if (games.empty()) {
    games_done(later_parts, Status::ok());
    return Status::ok();
  }
  games_pending_ += games.size();
  games_in_flight_ = std::move(games);
  Result<CheckedWorker> thread = CheckedWorker::start([this, later_parts] {
    games_result_ = append_games(games_in_flight_);
    games_done(later_parts, games_result_);
  });
  if (thread) {
    games_thread_ = std::move(*thread);
    return Status::ok();
  }
  games_result_ = append_games(games_in_flight_);  // here, then
  games_done(later_parts, games_result_);
  return games_result_;
}

void BatchStore::games_done(uint64_t next, const Status& result) {
  {
    std::lock_guard lock(order_->mutex);
    // The batch's own annotations still commit, as when its games fail at once; the later
    // batches' do not.
    if (result.is_ok()) {
      order_->games_through = std::max(order_->games_through, next);
    } else {
      order_->commit_limit = std::min(order_->commit_limit, next);
    }
  }
  order_->changed.notify_all();
}

Status BatchStore::join_games() {
  if (games_thread_) {
    if (Status joined = games_thread_->join("Failed to append games batch: helper thread panicked");
        !joined.is_ok()) {
      games_result_ = joined;
    }
    games_thread_.reset();
  }
  if (!games_in_flight_.empty()) {
    games_in_flight_.clear();
    spare_games_ = std::exchange(games_in_flight_, {});
  }
  return games_result_;
}

Status BatchStore::store(std::vector<GameRow> games, AnnotationParts annotations) {
  if (!failure_.is_ok()) return failure_;
  Status notes_failure;
  Status games_failure;
  if (!annotations.empty()) notes_failure = start_annotations(annotations);
  // The games wait for the batch before on their one connection, beside the annotations.
  games_failure = start_games(std::move(games));
  wait_appended();
  annotations.clear();
  spare_rows_ = std::move(annotations);

  // The games' failure comes first, then the first one of the annotations' parts in row
  // order (of this batch or an earlier one's commits), unless it only tells of another.
  const Status parts = part_failure();
  const Status first = first_failure({&games_failure, &parts, &notes_failure});
  if (!first.is_ok()) return fail(first);
  // The games commit only after their annotations have.
  if (games_pending_ > options_.games_commit_rows) {
    const Status games = join_games();
    drain();
    const Status group_parts = part_failure();
    const Status group_failure = first_failure({&games, &group_parts});
    if (!group_failure.is_ok()) return fail(group_failure);
    if (Status why = commit_games(); !why.is_ok()) return fail(why);
    if (options_.between_groups) {
      if (Status why = options_.between_groups(); !why.is_ok()) return fail(why);
    }
  }
  return Status::ok();
}

Status BatchStore::finish() {
  if (!failure_.is_ok()) return failure_;
  const Status games = join_games();
  drain();
  const Status parts = part_failure();
  const Status first = first_failure({&games, &parts});
  if (!first.is_ok()) return fail(first);
  if (Status why = commit_games(); !why.is_ok()) return fail(why);
  return Status::ok();
}

}  // namespace tavrik
