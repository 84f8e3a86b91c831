// The optional JSON-lines error log (--error-log): one line per issue while the line budget
// lasts, every issue counted by class and detail, and a closing summary line. The book
// builder's debug log uses the same structure through write_capped_line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/status.h"
#include "game/issue.h"

namespace tavrik {

struct ErrorLog {
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file;  // absent: counting only
  uint64_t limit = 0;
  uint64_t logged = 0;  // lines written or attempted; never above limit or issues
  uint64_t issues = 0;  // records offered, written or not
  std::map<std::pair<std::string, uint32_t>, uint64_t> breakdown;  // (class, detail) -> count
};

// Without a path: a log without file. Otherwise creates the parent folders (failures
// ignored) and the file (truncated, mode 0666 before umask); when it cannot be opened,
// prints "Cannot write error log {path}: {reason}" and returns a log without file (only
// that line failing to print is a failure).
// A plain opener: refusing paths that must not be overwritten is the caller's job.
Result<ErrorLog> open_error_log(const std::optional<std::string>& path, uint64_t limit);

// The same opener for another capped JSON-lines log; `what` names it in the message
// ("Cannot write {what} {path}: {reason}").
Result<ErrorLog> open_capped_log(const std::optional<std::string>& path, uint64_t limit,
                                 std::string_view what);

// Counts every issue (and its breakdown group) and writes its line while the budget lasts;
// empties `issues`. Write errors are ignored.
void log_issues(ErrorLog& log, std::vector<Issue>& issues);

// With a file: writes the summary line, closes the file for good and, when lines were held
// back, prints the capped notice on standard error (its failure to print is returned).
// Without a file: nothing.
Status write_issue_summary(ErrorLog& log, uint64_t games, uint64_t errors, uint64_t truncated);

// Counts one record; writes `value` as one compact line (object keys sorted) while the
// budget lasts and a file is open. Never fails, whatever the text inside.
void write_capped_line(ErrorLog& log, const nlohmann::json& value);

// The same for a line already written out (for numbers whose text is not the JSON
// library's); the caller keeps its keys sorted.
void write_capped_text_line(ErrorLog& log, const std::string& line);

// The line of one issue (without the line feed), keys in sorted order.
std::string issue_line(const Issue& issue);

}  // namespace tavrik
