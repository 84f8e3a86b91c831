#include "native/writer_thread.h"

#include <exception>
#include <string>
#include <system_error>

#include "columnar/batch_store.h"
#include "columnar/duck_memory_error.h"
#include "native/eco_assignment.h"
#include "native/tag_merge.h"

namespace tavrik {

namespace {

// A failure is an internal error with the message the run ends with.
Status write_loop(BatchReceiver& receiver, std::optional<WriterSetup>& setup, BatchPool* spares) {
  std::optional<BatchStore> store;
  if (setup) {
    BatchStoreOptions options = BatchStoreOptions::for_row_groups(setup->connection.row_group_size());
    // The blocks written so far are on disk: DuckDB would keep them cached up to its limit.
    options.between_groups = [&setup]() -> Status {
      if (Status set = setup->connection.drop_cached_blocks(setup->memory_limit); !set.is_ok()) {
        return Status::internal_error("Failed to set DuckDB memory_limit: " + set.message());
      }
      return Status::ok();
    };
    store.emplace(setup->connection, std::move(options));
  }
  for (;;) {
    BatchReceiver::Message message = receiver.receive();
    if (message.kind != BatchReceiver::Kind::kBatch) break;  // end marker, or no sender left
    GameBatch& batch = message.batch;
    // Without output the batch is discarded unread.
    if (setup) {
      assign_eco(setup->eco_mode, setup->eco_book, batch.game_rows);
      if (setup->extra_tags) merge_extra_tags(batch.game_rows, *setup->extra_tags);
      if (Status failure = store->store(std::move(batch.game_rows), std::move(batch.annotation_rows));
          !failure.is_ok()) {
        return failure;
      }
      // The store took this batch's rows; it gives emptied lists back.
      batch.annotation_rows = store->take_spare_rows();
      batch.game_rows = store->take_spare_games();
    }
    if (spares) spares->give(std::move(batch));
  }
  if (setup) {
    const Status finished = store->finish();
    store.reset();
    if (!finished.is_ok()) return finished;
    // duckdb_close checkpoints silently; a failure there would leave rows only in the WAL.
    if (Status why = setup->connection.execute("CHECKPOINT"); !why.is_ok()) {
      return Status::internal_error("Failed to checkpoint database.db: " + why.message());
    }
  }
  return Status::ok();
}

}  // namespace

WriterResult run_writer(BatchReceiver receiver, std::optional<WriterSetup> setup,
                        BatchPool* spares) {
  Status failure;
  try {
    failure = write_loop(receiver, setup, spares);
  } catch (const std::exception& e) {
    failure = Status::internal_error(std::string("Writer thread failed: ") + e.what());
  } catch (...) {
    failure = Status::internal_error("Writer thread failed");
  }
  if (!failure.is_ok()) {
    std::string text = failure.message();
    if (setup && is_duckdb_out_of_memory(text)) {
      text += "\nDuckDB's memory limit cannot hold the values of one row group (" +
              std::to_string(setup->connection.row_group_size()) +
              " rows) at once: raise --duckdb-memory-limit";
    }
    setup.reset();  // close the database before the reader can learn of the failure
    receiver.release();
    return Status::internal_error(std::move(text));
  }
  receiver.release();
  return setup;
}

namespace {

// Starts the writer thread with `body`, called as body(receiver, result, spares).
template <typename Body>
Result<WriterHandle> start_writer(Body body, std::shared_ptr<WriterOpening> opening) {
  auto [sender, receiver] = make_batch_queue();
  WriterHandle handle;
  handle.sender = std::move(sender);
  handle.result = std::make_shared<WriterResult>(std::nullopt);
  handle.spares = std::make_shared<BatchPool>();
  handle.opening = std::move(opening);
  // run_writer catches its own exceptions; the worker catches what its failure report
  // itself may throw (an allocation).
  Result<CheckedWorker> worker =
      CheckedWorker::start([receiver = std::move(receiver), body = std::move(body), out = handle.result,
                            spares = handle.spares]() mutable { body(std::move(receiver), *out, spares.get()); });
  if (!worker) return Status::internal_error("failed to spawn thread: " + worker.status().message());
  handle.writer_thread = std::move(*worker);
  return handle;
}

}  // namespace

Result<WriterHandle> spawn_writer(std::optional<WriterSetup> setup) {
  return start_writer(
      [setup = std::move(setup)](BatchReceiver receiver, WriterResult& out, BatchPool* spares) mutable {
        out = run_writer(std::move(receiver), std::move(setup), spares);
      },
      nullptr);
}

Result<WriterHandle> spawn_opening_writer(OpenWriterSetup open) {
  auto opening = std::make_shared<WriterOpening>();
  return start_writer(
      [open = std::move(open), opening](BatchReceiver receiver, WriterResult& out, BatchPool* spares) {
        // Known on every path, or the caller would wait forever.
        Result<std::optional<WriterSetup>> opened = std::optional<WriterSetup>();
        try {
          opened = open();
        } catch (const std::exception& e) {
          opened = Status::internal_error(std::string("Failed to open the database: ") + e.what());
        } catch (...) {
          opened = Status::internal_error("Failed to open the database");
        }
        {
          std::lock_guard lock(opening->mutex);
          opening->known = true;
          if (!opened) opening->status = opened.status();
        }
        opening->done.notify_all();
        if (!opened) {
          receiver.release();
          out = opened.status();
          return;
        }
        out = run_writer(std::move(receiver), std::move(*opened), spares);
      },
      opening);
}

Status wait_opened(WriterHandle& handle) {
  if (!handle.opening) return Status::ok();
  WriterOpening& opening = *handle.opening;
  std::unique_lock lock(opening.mutex);
  opening.done.wait(lock, [&] { return opening.known; });
  return opening.status;
}

namespace {

// What a writer that let go of its queue stopped on: it releases the queue before its
// result is written, so the result is read once the thread has ended.
Status stopped_writer_failure(WriterHandle& handle) {
  if (Status joined = handle.writer_thread.join("Writer thread panicked"); !joined.is_ok()) {
    return joined;
  }
  if (!handle.result->is_ok()) return handle.result->status();
  // Not reached: the writer lets go of its queue only on a failure or after the end.
  return Status::internal_error("Writer thread panicked");
}

}  // namespace

Status hand_off_batch(WriterHandle& handle, GameBatch batch) {
  if (handle.sender.send(std::move(batch))) return Status::ok();
  return stopped_writer_failure(handle);
}

GameBatch take_spare_batch(WriterHandle& handle) {
  if (handle.spares) {
    if (std::optional<GameBatch> batch = handle.spares->take()) return std::move(*batch);
  }
  return GameBatch::with_default_room();
}

Result<std::optional<WriterSetup>> join_writer(WriterHandle handle) {
  if (!handle.sender.send_end()) return stopped_writer_failure(handle);
  const Status joined = handle.writer_thread.join("Writer thread panicked");
  handle.sender.release();
  if (!joined) return joined;
  WriterResult& result = *handle.result;
  // The end marker was queued before the writer stopped: the join reports that too.
  if (!result) {
    return Status::internal_error(result.status().message() + "\nWriter thread panicked");
  }
  return std::move(result);
}

Status stop_writer(WriterHandle handle) {
  handle.sender.drop_waiting();
  handle.sender.release();
  if (Status joined = handle.writer_thread.join("Writer thread panicked"); !joined.is_ok()) {
    return joined;
  }
  return handle.result->status();
}

WriterHandle::~WriterHandle() {
  sender.release();
  writer_thread = CheckedWorker();  // joins it
}

}  // namespace tavrik
