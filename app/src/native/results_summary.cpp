/*
 * Composes the closing summary and writes it to standard error. print_results turns the start time
 * into elapsed seconds and passes the totals to results_text, which picks the JSON or the human
 * form. The same `progress` flag then decides whether a failed write counts.
 */
#include "native/results_summary.h"

#include <cstdio>

#include "io/file.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

// snprintf returns the length the full text would have had, so it is capped at the 255 characters
// the buffer can hold; an error (negative) gives an empty string.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return std::string(buffer, n > 0 ? std::min<size_t>(n, sizeof buffer - 1) : 0);
}

constexpr double kMiB = 1048576.0;

}  // namespace

std::string results_text(const ResultsTotals& t, const std::optional<std::string>& output_dir,
                         double seconds, bool progress) {
  using ull = unsigned long long;
  // The JSON form carries no time, rates or sizes, and keeps "truncated" even at 0, where the
  // human form drops the line.
  if (progress) {
    return JsonLine()
        .add("type", "complete")
        .add("games", t.games)
        .add("moves", t.moves)
        .add("errors", t.errors)
        .add("truncated", t.truncated)
        .line();
  }
  std::string text = "\u2500\u2500\u2500 tavrik results \u2500\u2500\u2500\n";
  text += format("Games:      %llu\n", ull(t.games));
  text += format("Moves:      %llu\n", ull(t.moves));
  text += format("Errors:     %llu\n", ull(t.errors));
  if (t.truncated > 0) {
    text += format("Truncated:  %llu (imported with moves missing)\n", ull(t.truncated));
  }
  text += format("Time:       %.3fs\n", seconds);
  // Guards the divisions: with zero elapsed time both rate lines are left out.
  if (seconds > 0) {
    text += format("Games/sec:  %.0f\n", static_cast<double>(t.games) / seconds);
    text += format("Moves/sec:  %.0f\n", static_cast<double>(t.moves) / seconds);
  }
  // "MB" here means units of 1048576 bytes, so 1572864 prints as 1.5.
  if (t.bytes > 0) text += format("Bytes read: %.1f MB\n", static_cast<double>(t.bytes) / kMiB);
  if (output_dir) {
    const io::SysResult<io::FileStatus> st = io::status(*output_dir + "/database.db");
    if (st.ok()) {
      text += format("database.db: %.1f MB\n", static_cast<double>(st.value.size) / kMiB);
    }
  }
  return text;
}

Status print_results(uint64_t games, uint64_t moves, uint64_t errors, uint64_t truncated,
                     uint64_t bytes, const std::optional<std::string>& output_dir,
                     std::chrono::steady_clock::time_point start, bool progress) {
  const auto now = std::chrono::steady_clock::now();
  const double seconds =
      now < start ? 0.0 : std::chrono::duration<double>(now - start).count();
  // The braces fill ResultsTotals by position. All five fields are uint64_t, so a changed order
  // would still compile and mislabel the totals.
  const std::string text =
      results_text({games, moves, errors, truncated, bytes}, output_dir, seconds, progress);
  if (!progress) return print_stderr_text(text);
  try_print_stderr_text(text);  // a host that stopped listening is no failure here
  return Status::ok();
}

}  // namespace tavrik
