// What both archive unpackers take and give: the archive, where its members go, how
// progress is reported, and the companion folder names found among the members.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tavrik::archive {

// Receives one progress line, without its line feed.
using ProgressSink = std::function<void(std::string_view line)>;

// Asked between blocks or chunks, on the calling thread: a status other than ok stops the
// unpacking, which returns it (the temporary folder removed).
using StopCheck = std::function<Status()>;

struct UnpackRequest {
  std::string archive_path;
  std::string temp_folder;                  // database parts and bmp/ go here
  std::optional<std::string> asset_folder;  // HTML companion files go here; absent: none
  ProgressSink progress;                    // empty: no progress lines
  StopCheck stop;                           // empty: never stops

  Status stop_status() const { return stop ? stop() : Status::ok(); }
};

struct CompanionNames {
  std::optional<std::string> companion_name;     // folder part of the first companion member
  std::optional<std::string> missing_companion;  // "<database name>.html" when there is none
};

// {"type":"decompress","bytes_read":{done},"bytes_total":{total}}
std::string decompress_progress_line(uint64_t done, uint64_t total);

// A line when the work is complete or has moved on by 4 MiB since the last line.
class ProgressGate {
 public:
  explicit ProgressGate(const ProgressSink& sink) : sink_(sink) {}
  void update(uint64_t done, uint64_t total) {
    if (!sink_ || !(done >= total || done - last_ >= kStep)) return;
    sink_(decompress_progress_line(done, total));
    last_ = done;
  }

 private:
  static constexpr uint64_t kStep = 4 * 1024 * 1024;
  const ProgressSink& sink_;
  uint64_t last_ = 0;
};

}  // namespace tavrik::archive
