#include "native/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "io/file.h"
#include "output/line_output.h"
#include "text/json_line.h"
#include "text/utf8.h"

namespace tavrik {

namespace {

// For records handed over as JSON values: nlohmann's object is a std::map, so keys come out
// in byte order; invalid UTF-8 is replaced rather than thrown.
std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_line(ErrorLog& log, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), log.file.get());
  std::fputc('\n', log.file.get());
}

// A text as a JSON string, byte for byte as issue_line() writes it, straight to the file:
// an issue's message may be a token of up to a gigabyte, whose escaped line would cost
// several times that, so a valid text is escaped a piece at a time.
void write_json_string(std::FILE* f, std::string_view text) {
  std::string out;
  if (!is_valid_utf8(text)) {
    append_json_string(out, text);
    std::fwrite(out.data(), 1, out.size(), f);
    return;
  }
  constexpr size_t kPiece = 8192;
  std::fputc('"', f);
  for (size_t at = 0; at < text.size(); at += kPiece) {
    out.clear();
    append_json_escaped(out, text.substr(at, kPiece));
    std::fwrite(out.data(), 1, out.size(), f);
  }
  std::fputc('"', f);
}

// issue_line() and its line feed, written as it goes.
void write_issue_line(std::FILE* f, const Issue& issue) {
  std::fputs("{\"action\":", f);
  write_json_string(f, issue.action);
  std::fputs(",\"class\":", f);
  write_json_string(f, issue.issue_class);
  std::fputs(",\"desc\":", f);
  write_json_string(f, issue.desc);
  std::fprintf(f, ",\"detail\":%u,\"game\":%llu,\"message\":", static_cast<unsigned>(issue.detail),
               static_cast<unsigned long long>(issue.game));
  write_json_string(f, issue.message);
  std::fprintf(f, ",\"offset\":%u,\"ply\":%u}\n", static_cast<unsigned>(issue.offset),
               static_cast<unsigned>(issue.ply));
}

}  // namespace

Result<ErrorLog> open_error_log(const std::optional<std::string>& path, uint64_t limit) {
  return open_capped_log(path, limit, "error log");
}

Result<ErrorLog> open_capped_log(const std::optional<std::string>& path, uint64_t limit,
                                 std::string_view what) {
  ErrorLog log;
  log.limit = limit;
  if (!path) return log;
  const std::filesystem::path parent = std::filesystem::path(*path).parent_path();
  if (!parent.empty()) (void)io::make_folders(parent.string());

  io::SysResult<io::Fd> out = io::create_file(*path, io::Create::truncate, io::Links::follow);
  std::FILE* file = out.ok() ? ::fdopen(out.value.get(), "w") : nullptr;
  if (file != nullptr) out.value.release();
  if (file == nullptr) {
    const int error = out.ok() ? errno : out.error;
    std::string message = "Cannot write ";
    message.append(what).append(" ").append(*path).append(": ").append(std::strerror(error)).append("\n");
    if (Status printed = print_stderr_text(message); !printed.is_ok()) return printed;
    return log;
  }
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  log.file.reset(file);
  return log;
}

std::string issue_line(const Issue& issue) {
  return JsonLine()
      .add("action", issue.action)
      .add("class", issue.issue_class)
      .add("desc", issue.desc)
      .add("detail", issue.detail)
      .add("game", issue.game)
      .add("message", issue.message)
      .add("offset", issue.offset)
      .add("ply", issue.ply)
      .text();
}

void log_issues(ErrorLog& log, std::vector<Issue>& issues) {
  for (const Issue& issue : issues) {
    ++log.issues;
    ++log.breakdown[{issue.issue_class, issue.detail}];
    if (log.logged < log.limit) {
      ++log.logged;
      if (log.file) write_issue_line(log.file.get(), issue);
    }
  }
  // Issues are rare next to games; flushing them keeps the written lines when the run
  // later ends at once (a second signal exits without running destructors).
  if (log.file && !issues.empty()) std::fflush(log.file.get());
  issues.clear();
}

Status write_issue_summary(ErrorLog& log, uint64_t games, uint64_t errors, uint64_t truncated) {
  if (!log.file) return Status::ok();
  std::string breakdown = "[";
  for (const auto& [key, count] : log.breakdown) {
    if (breakdown.size() > 1) breakdown += ',';
    breakdown +=
        JsonLine().add("class", key.first).add("count", count).add("key", key.second).text();
  }
  breakdown += ']';
  JsonLine summary;
  summary.add_raw("breakdown", breakdown);
  const std::pair<const char*, uint64_t> counts[] = {{"errors", errors},
                                                     {"games", games},
                                                     {"issues", log.issues},
                                                     {"logged", log.logged},
                                                     {"truncated", truncated}};
  for (const auto& [key, count] : counts) summary.add(key, count);
  write_line(log, summary.add("type", "summary").text());
  std::fflush(log.file.get());
  log.file.reset();  // closes; later calls write nothing
  if (log.issues > log.logged) {
    return print_stderr_text("error log capped at " + std::to_string(log.logged) + " lines (" +
                             std::to_string(log.issues) +
                             " issues total); raise --error-log-limit to see the rest\n");
  }
  return Status::ok();
}

void write_capped_line(ErrorLog& log, const nlohmann::json& value) {
  ++log.issues;
  if (log.logged < log.limit && log.file) {
    ++log.logged;
    write_line(log, compact(value));
  }
}

void write_capped_text_line(ErrorLog& log, const std::string& line) {
  ++log.issues;
  if (log.logged < log.limit && log.file) {
    ++log.logged;
    write_line(log, line);
  }
}

}  // namespace tavrik
