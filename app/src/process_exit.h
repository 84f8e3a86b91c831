// Ending the process at once, for the command layer only: everything below it returns its
// failures as statuses. Other threads (the DuckDB writer, book workers) may still run, so
// static destructors must not: flush the standard streams, then _exit.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace tavrik {

[[noreturn]] void exit_process(int status);

// For as long as it lives, names a folder that exit_process_from_signal removes first: the
// temporary folder an archive is unpacked into, which an import removes on every way out
// but a second signal. Only a folder of this user, never through a link. One at a time; an
// empty path names none.
class FolderRemovedOnSignalExit {
 public:
  explicit FolderRemovedOnSignalExit(const std::string& path);
  ~FolderRemovedOnSignalExit();
  FolderRemovedOnSignalExit(const FolderRemovedOnSignalExit&) = delete;
  FolderRemovedOnSignalExit& operator=(const FolderRemovedOnSignalExit&) = delete;
};

// exit_process for a signal handler: removes the named folder and writes `message` and a
// line feed on standard error, with system calls only; the standard streams are not flushed.
[[noreturn]] void exit_process_from_signal(int status, const char* message) noexcept;

// Prints `message` and a line feed on standard error, then exit_process(status).
[[noreturn]] void fail(int status, std::string_view message);

// Returns when `status` is ok; otherwise ends the process with its exit status, printing
// its message first as fail does. An empty message prints nothing: the command has already
// said what went wrong.
void exit_on_failure(const Status& status);

}  // namespace tavrik
