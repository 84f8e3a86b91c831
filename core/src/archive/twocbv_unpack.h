// Unpacking a .2cbv (ZIP) archive on several threads: one per database part, one for the
// pictures and HTML companion files, while the calling thread reports progress.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/unpack_request.h"
#include "base/status.h"

namespace tavrik::archive {

inline constexpr const char* kTwoCbPartKinds[] = {"2cbh", "2cbg", "2cba", "2lid"};

struct ExtractJob {
  std::string output_path;
  uint64_t member_index = 0;   // position in the central directory
  uint64_t declared_size = 0;  // uncompressed size the central directory states
};

struct ExtractOutcome {
  enum class Kind { done, stopped, failed };
  Kind kind = Kind::done;
  std::string message;  // for failed
};

// The work of one extraction thread: its own archive handle, one 1 MiB buffer, the jobs in
// order. Adds each written chunk to `bytes_written`; watches and, ending other than done,
// sets `stop`. Never throws for archive or file failures.
ExtractOutcome extract_2cbv_entries(const std::string& archive_path, const std::vector<ExtractJob>& jobs,
                                    std::atomic<uint64_t>& bytes_written, std::atomic<bool>& stop);

// Failures are input_error with their message (internal_error when a thread cannot be
// started); the temporary folder is removed again on every failure after it was created.
Result<CompanionNames> unpack_2cbv(const UnpackRequest& request);

}  // namespace tavrik::archive
