/*
 * Appends game and annotation rows to their tables in DuckDB data chunks. Each append call opens
 * its own appender, fills and appends one chunk after another, then flushes and closes. The chunk
 * belongs to the writer and is reused by later calls, so one writer must not run two appends at
 * once. Failures come back as internal errors that name the stage and carry the reason.
 */
#include "columnar/table_writer.h"

#include <algorithm>
#include <utility>

#include "columnar/annotations_chunk.h"
#include "columnar/duckdb_handles.h"
#include "columnar/games_chunk.h"
#include "columnar/table_schema.h"

namespace tavrik {

namespace {

// Owns one appender; destroys it on every path.
class ScopedAppender {
 public:
  ScopedAppender() = default;
  ScopedAppender(const ScopedAppender&) = delete;
  ScopedAppender& operator=(const ScopedAppender&) = delete;
  // Destroying closes, which may fail for want of the memory to note why (a bad_alloc out
  // of DuckDB): the appender is then left unfreed, as the run is ending anyway.
  ~ScopedAppender() {
    if (appender_ == nullptr) return;
    try {
      duckdb_appender_destroy(&appender_);
    } catch (...) {
    }
  }

  // A failure holds DuckDB's reason.
  Status create(duckdb_connection connection, const char* table) {
    if (duckdb_appender_create(connection, nullptr, table, &appender_) == DuckDBSuccess) {
      return Status::ok();
    }
    // The appender holds the error text, so it is copied before the handle is destroyed. A failed
    // create can still leave a handle to free.
    std::string why = error();
    duckdb_appender_destroy(&appender_);
    appender_ = nullptr;
    return Status::internal_error(std::move(why));
  }

  duckdb_appender get() const { return appender_; }

  std::string error() const {
    if (appender_ == nullptr) return "no appender";
    duckdb_error_data data = duckdb_appender_error_data(appender_);
    std::string text =
        DuckResult::error_text(data != nullptr ? duckdb_error_data_message(data) : nullptr);
    // The error data belongs to the caller and is freed here, after its message has been copied
    // into `text`.
    if (data != nullptr) duckdb_destroy_error_data(&data);
    return text;
  }

 private:
  duckdb_appender appender_ = nullptr;
};

// `why` with `context` put before its message.
Status with_context(const std::string& context, const Status& why) {
  return Status::internal_error(context + ": " + why.message());
}

// Opens the appender and, the first time, checks its columns and makes the chunk.
Status begin(ScopedAppender& appender, duckdb_connection connection, const TableSchema& schema,
             std::unique_ptr<ChunkBuffer>& chunk, const std::string& create_failed,
             const std::string& build_failed) {
  const std::string table(schema.table);
  if (Status why = appender.create(connection, table.c_str()); !why.is_ok()) {
    return with_context(create_failed, why);
  }
  // An existing chunk means the columns were checked by an earlier call. It is stored only once
  // the check and the allocation have succeeded, so a failed first attempt is repeated in full by
  // the next call.
  if (!chunk) {
    if (Status why = check_appender_columns(appender.get(), schema); !why.is_ok()) {
      return with_context(build_failed, why);
    }
    auto made = std::make_unique<ChunkBuffer>(appender.get());
    if (made->get() == nullptr)
      return with_context(build_failed, Status::internal_error("Out of memory"));
    chunk = std::move(made);
  }
  return Status::ok();
}

// Has to run before the appender goes out of scope, because the destructor discards errors and a
// failed write would pass unnoticed. Close is tried only after a successful flush, and the reason
// is read while the appender still exists.
Status finish(ScopedAppender& appender) {
  if (duckdb_appender_flush(appender.get()) == DuckDBError ||
      duckdb_appender_close(appender.get()) == DuckDBError) {
    return Status::internal_error("Failed to flush appender: " + appender.error());
  }
  return Status::ok();
}

}  // namespace

Status GamesTableWriter::append(duckdb_connection connection, std::span<const GameRow> rows) {
  ScopedAppender appender;
  if (Status failure = begin(appender, connection, games_schema(), chunk_,
                             "Failed to create games appender", "Failed to build games RecordBatch");
      !failure.is_ok()) {
    return failure;
  }
  const size_t step = duckdb_vector_size();
  // With a vector size of 2048, 5000 rows go out as chunks of 2048, 2048 and 904. Without rows the
  // loop is skipped, yet the appender is still opened and closed.
  for (size_t first = 0; first < rows.size(); first += step) {
    const auto part = rows.subspan(first, std::min(step, rows.size() - first));
    if (Status why = fill_games_chunk(chunk_->get(), part); !why.is_ok()) {
      return with_context("Failed to build games RecordBatch", why);
    }
    if (duckdb_append_data_chunk(appender.get(), chunk_->get()) == DuckDBError) {
      return Status::internal_error("Failed to append games batch: " + appender.error());
    }
  }
  return finish(appender);
}

Status AnnotationsTableWriter::append(duckdb_connection connection, const AnnotationParts& rows,
                                      size_t first, size_t end) {
  // Becomes the index of the first row that holds something. It advances with `i` across the
  // ranges, so it counts over all of `rows` and not within one store: from first = 10, with rows
  // 10 to 12 holding nothing and 13 holding something, it ends at 13.
  size_t kept = first;
  bool found = false;
  rows.for_each_range(first, end, [&](const AnnotationRows& store, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i, ++kept) {
      if (store.holds_something(i)) {
        found = true;
        return false;
      }
    }
    return true;
  });
  // Returning here spares opening an appender when there is nothing to write.
  if (!found) return Status::ok();
  ScopedAppender appender;
  if (Status failure = begin(appender, connection, annotations_schema(), chunk_,
                             "Failed to create annotations appender",
                             "Failed to build annotations RecordBatch");
      !failure.is_ok()) {
    return failure;
  }
  size_t next = kept;
  // The loop relies on fill_annotations_chunk moving `next` past the rows it has dealt with.
  while (next < end) {
    if (Status why = fill_annotations_chunk(chunk_->get(), rows, next, end); !why.is_ok()) {
      return with_context("Failed to build annotations RecordBatch", why);
    }
    // An empty chunk means no row was left to store, so there is nothing to append.
    if (duckdb_data_chunk_get_size(chunk_->get()) == 0) break;
    if (duckdb_append_data_chunk(appender.get(), chunk_->get()) == DuckDBError) {
      return Status::internal_error("Failed to append annotations batch: " + appender.error());
    }
  }
  return finish(appender);
}

}  // namespace tavrik
