// The writer thread: it owns the database for the whole import and stores every batch the
// reader hands over (ECO codes, --tag labels, then `games` and `annotations`).
//
// Use: open_native_database, spawn_writer, hand_off_batch for each full batch, join_writer,
// then drop the returned setup (which closes the database) before the manifest and summary.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/checked_worker.h"
#include "native/batch_pool.h"
#include "native/batch_queue.h"
#include "native/game_batch.h"
#include "native/writer_setup.h"

namespace tavrik {

// What the writer thread leaves behind: its setup, or the internal failure it stopped on
// (its message not printed: the run ends with it).
using WriterResult = Result<std::optional<WriterSetup>>;

// Whether the database a writer opens itself is open yet (spawn_opening_writer).
struct WriterOpening {
  std::mutex mutex;
  std::condition_variable done;
  bool known = false;
  Status status;  // the opening's failure, once known
};

struct WriterHandle {
  BatchSender sender;
  CheckedWorker writer_thread;
  std::shared_ptr<WriterResult> result;  // written by the thread before it ends; read once joined
  std::shared_ptr<BatchPool> spares;     // batches the writer is done with, for reuse
  std::shared_ptr<WriterOpening> opening;  // for a writer that opens the database itself

  WriterHandle() = default;
  WriterHandle(WriterHandle&&) noexcept = default;
  WriterHandle& operator=(WriterHandle&&) noexcept = default;
  // A handle dropped without join_writer still stops and joins the thread.
  ~WriterHandle();
};

// Starts the writer thread with the setup (nullopt without --output: batches are
// discarded). A thread that cannot start is an internal error ("failed to spawn thread: ...");
// the setup is dropped then, which closes the database.
Result<WriterHandle> spawn_writer(std::optional<WriterSetup> setup);

// The same, but the thread first opens the database itself with `open` (so it opens while
// the caller goes on); wait_opened says how that went. A failed opening ends the thread.
using OpenWriterSetup = std::function<Result<std::optional<WriterSetup>>()>;
Result<WriterHandle> spawn_opening_writer(OpenWriterSetup open);

// Waits until the writer's database is open: ok, or the opening's failure. Ok at once for a
// writer given its setup.
Status wait_opened(WriterHandle& handle);

// Hands one batch to the writer, waiting while two are queued. When the writer has stopped,
// its failure (after waiting for the thread to end).
Status hand_off_batch(WriterHandle& handle, GameBatch batch);

// A batch to fill next: one the writer has emptied (its lists keep their room) or, when none
// is spare, a fresh one with the default room.
GameBatch take_spare_batch(WriterHandle& handle);

// Sends the end marker, waits for the thread and returns its setup. A writer that stopped
// on a failure (its database already closed) returns that failure; when it stopped with the
// end marker already queued, "Writer thread panicked" follows its message on a line of its
// own.
Result<std::optional<WriterSetup>> join_writer(WriterHandle handle);

// Drops the batches still queued and lets the writer finish the one it holds and close the
// database, as a run that stops early does; returns the writer's failure, or ok.
Status stop_writer(WriterHandle handle);

// The body of the writer thread. Each batch: ECO step, tag merge, `annotations` and
// `games` through fresh appenders (the annotations in parts on further connections, the
// games beside them on their own thread; a batch commits while the next one appends, the
// games in groups of batches after their annotations, see BatchStore). After the end
// marker the last games commit and the database is checkpointed, so a failing final write
// is seen instead of being lost in the close. On a failure the database is closed, the
// receiving end released (so the reader's next send fails) and the failure returned.
// Batches it is done with go to `spares` when given.
WriterResult run_writer(BatchReceiver receiver, std::optional<WriterSetup> setup,
                        BatchPool* spares = nullptr);

}  // namespace tavrik
