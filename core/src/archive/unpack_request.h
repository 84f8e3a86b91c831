// What both archive unpackers take and give: the archive, where its members go, how
// progress is reported, and the companion folder names found among the members.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/status.h"

namespace tavrik::archive {

// How far an unpacking has come: bytes of the members written so far, and of all of them.
struct UnpackProgress {
  uint64_t bytes_read = 0;
  uint64_t bytes_total = 0;
};

// Receives the progress as the unpacking goes; the program makes its lines of it.
using ProgressSink = std::function<void(const UnpackProgress& progress)>;

// Asked between blocks or chunks, on the calling thread: a status other than ok stops the
// unpacking, which returns it (the temporary folder removed).
using StopCheck = std::function<Status()>;

struct UnpackRequest {
  std::string archive_path;
  std::string temp_folder;                  // database parts and bmp/ go here
  std::optional<std::string> asset_folder;  // HTML companion files go here; absent: none
  ProgressSink progress;                    // empty: no progress reported
  StopCheck stop;                           // empty: never stops

  Status stop_status() const { return stop ? stop() : Status::ok(); }
};

struct CompanionNames {
  std::optional<std::string> companion_name;     // folder part of the first companion member
  std::optional<std::string> missing_companion;  // "<database name>.html" when there is none
};

// A report when the work is complete or has moved on by 4 MiB since the last one.
class ProgressGate {
 public:
  explicit ProgressGate(const ProgressSink& sink) : sink_(sink) {}
  void update(uint64_t done, uint64_t total) {
    if (!sink_ || !(done >= total || done - last_ >= kStep)) return;
    sink_(UnpackProgress{done, total});
    last_ = done;
  }

 private:
  static constexpr uint64_t kStep = 4 * 1024 * 1024;
  const ProgressSink& sink_;
  uint64_t last_ = 0;
};

}  // namespace tavrik::archive
