#include "native/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "native/stderr_write.h"
#include "text/utf8.h"

namespace tavrik {

namespace {

// nlohmann's object is a std::map, so keys come out in byte order; invalid UTF-8 is
// replaced rather than thrown.
std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_line(ErrorLog& log, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), log.file.get());
  std::fputc('\n', log.file.get());
}

// A text as a JSON string, byte for byte as compact() writes it, straight to the file:
// an issue's message may be a token of up to a gigabyte, whose escaped line would cost
// several times that.
void write_json_string(std::FILE* f, std::string_view text) {
  if (!is_valid_utf8(text)) {
    const std::string quoted = compact(nlohmann::json(std::string(text)));
    std::fwrite(quoted.data(), 1, quoted.size(), f);
    return;
  }
  // Escapes go through a small buffer: a text may be escapes from end to end.
  char out[8192];
  size_t used = 0;
  const auto put = [&](const char* bytes, size_t n) {
    if (used + n > sizeof out) {
      std::fwrite(out, 1, used, f);
      used = 0;
    }
    if (n > sizeof out) {
      std::fwrite(bytes, 1, n, f);
      return;
    }
    std::memcpy(out + used, bytes, n);
    used += n;
  };
  put("\"", 1);
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* p = run; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    char escaped[6] = {'\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    size_t len = 2;
    switch (c) {
      case '"': escaped[1] = '"'; break;
      case '\\': escaped[1] = '\\'; break;
      case '\b': escaped[1] = 'b'; break;
      case '\f': escaped[1] = 'f'; break;
      case '\n': escaped[1] = 'n'; break;
      case '\r': escaped[1] = 'r'; break;
      case '\t': escaped[1] = 't'; break;
      default: len = 6; break;
    }
    put(run, static_cast<size_t>(p - run));
    put(escaped, len);
    run = p + 1;
  }
  put(run, static_cast<size_t>(end - run));
  put("\"", 1);
  std::fwrite(out, 1, used, f);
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

ErrorLog open_error_log(const std::optional<std::string>& path, uint64_t limit) {
  return open_capped_log(path, limit, "error log");
}

ErrorLog open_capped_log(const std::optional<std::string>& path, uint64_t limit, std::string_view what) {
  ErrorLog log;
  log.limit = limit;
  if (!path) return log;
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(*path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    std::string message = "Cannot write ";
    message.append(what).append(" ").append(*path).append(": ").append(std::strerror(error)).append("\n");
    write_stderr_or_fail(message);
    return log;
  }
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  log.file.reset(file);
  return log;
}

std::string issue_line(const Issue& issue) {
  nlohmann::json line = {
      {"action", issue.action}, {"class", issue.issue_class}, {"desc", issue.desc},
      {"detail", issue.detail}, {"game", issue.game},         {"message", issue.message},
      {"offset", issue.offset}, {"ply", issue.ply},
  };
  return compact(line);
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
  // later ends at once (an internal failure exits without running destructors).
  if (log.file && !issues.empty()) std::fflush(log.file.get());
  issues.clear();
}

void write_issue_summary(ErrorLog& log, uint64_t games, uint64_t errors, uint64_t truncated) {
  if (!log.file) return;
  nlohmann::json breakdown = nlohmann::json::array();
  for (const auto& [key, count] : log.breakdown) {
    breakdown.push_back({{"class", key.first}, {"count", count}, {"key", key.second}});
  }
  const nlohmann::json summary = {
      {"breakdown", breakdown}, {"errors", errors},     {"games", games},
      {"issues", log.issues},   {"logged", log.logged}, {"truncated", truncated},
      {"type", "summary"},
  };
  write_line(log, compact(summary));
  std::fflush(log.file.get());
  log.file.reset();  // closes; later calls write nothing
  if (log.issues > log.logged) {
    write_stderr_or_fail("error log capped at " + std::to_string(log.logged) + " lines (" +
                         std::to_string(log.issues) +
                         " issues total); raise --error-log-limit to see the rest\n");
  }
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
