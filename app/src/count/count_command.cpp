#include "count/count_command.h"

#include <cstdint>
#include <optional>
#include <variant>

#include "count/count_input.h"
#include "count/pgn_text_count.h"
#include "count/quick_count.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

struct Answer {
  uint64_t games;
  uint64_t file_size;
  uint64_t bytes_read;
};

// The quick count where there is one, else the text count.
Result<Answer> count_games(const std::string& path, std::optional<uint64_t> byte_budget) {
  auto quick = quick_count(path);
  if (auto* failure = std::get_if<CountFailure>(&quick)) return Status::input_error(failure->message);
  if (auto* q = std::get_if<QuickCount>(&quick)) return Answer{q->games, q->file_size, 0};
  auto opened = open_count_input(path);
  if (auto* failure = std::get_if<CountFailure>(&opened)) return Status::input_error(failure->message);
  const CountInput& in = std::get<CountInput>(opened);
  // The whole of a regular file may be read in parts at once; a sample, standard input or
  // a special file is read as a stream.
  const PgnTextCount text = !byte_budget && in.regular() ? count_pgn_file(in.fd(), in.size(), default_count_split())
                                                         : count_pgn_text(in.fd(), byte_budget);
  if (text.read_error != 0) return Status::input_error(read_failure(path, text.read_error).message);
  return Answer{text.games, in.size(), text.bytes_read};
}

}  // namespace

uint64_t project_estimate(uint64_t games, uint64_t bytes_read, uint64_t file_size) {
  if (bytes_read == 0 || bytes_read >= file_size) return games;
  const double ratio = static_cast<double>(file_size) / static_cast<double>(bytes_read);
  return static_cast<uint64_t>(static_cast<double>(games) * ratio);
}

Status run_count(const std::string& file) {
  const Result<Answer> a = count_games(file, std::nullopt);
  if (!a) return a.status();
  return print_stdout_line(JsonLine().add("games", a->games).add("file_size", a->file_size).text());
}

Status run_estimate(const std::string& file) {
  const Result<Answer> a = count_games(file, kEstimatePrefixBytes);
  if (!a) return a.status();
  // A quick count reads no text (bytes_read 0) and is its own estimate.
  const uint64_t estimate = project_estimate(a->games, a->bytes_read, a->file_size);
  return print_stdout_line(
      JsonLine().add("estimated_games", estimate).add("file_size", a->file_size).text());
}

}  // namespace tavrik
