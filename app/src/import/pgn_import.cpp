#include "import/pgn_import.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "game/game_builder.h"
#include "pgn_build/build_handler.h"
#include "import/import_interrupt.h"
#include "import/pgn_input.h"
#include "import/pgn_tag_values.h"
#include "native/batch_budget.h"
#include "native/error_log.h"
#include "native/game_batch.h"
#include "native/game_ids.h"
#include "native/import_counters.h"
#include "native/manifest.h"
#include "native/native_database.h"
#include "native/results_summary.h"
#include "native/writer_thread.h"
#include "notation/fen_lenient.h"
#include "output/line_output.h"
#include "pgn/movetext.h"
#include "pgn/pgn_stream.h"
#include "process_exit.h"
#include "text/json_line.h"
#include "text/white_space.h"

namespace tavrik {

namespace {

// The tags that fill GameRow fields; every other tag goes to the headers map.
enum Slot : int {
  kEvent, kSite, kDate, kRound, kWhite, kBlack, kResult, kWhiteElo, kBlackElo, kEco,
  kAnnotator, kTimeControl, kSlotCount
};

// Byte-for-byte equality with a literal, its length known at compile time.
template <size_t N>
bool is(std::string_view name, const char (&lit)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), lit, N - 1) == 0;
}

// The slot of a tag name, or -1; a switch on the length keeps it to one or two compares.
int slot_of(std::string_view name) {
  switch (name.size()) {
    case 3: return is(name, "ECO") ? kEco : -1;
    case 4: return is(name, "Site") ? kSite : is(name, "Date") ? kDate : -1;
    case 5:
      if (is(name, "Event")) return kEvent;
      if (is(name, "White")) return kWhite;
      if (is(name, "Black")) return kBlack;
      return is(name, "Round") ? kRound : -1;
    case 6: return is(name, "Result") ? kResult : -1;
    case 8: return is(name, "WhiteElo") ? kWhiteElo : is(name, "BlackElo") ? kBlackElo : -1;
    case 9: return is(name, "Annotator") ? kAnnotator : -1;
    case 11: return is(name, "TimeControl") ? kTimeControl : -1;
    default: return -1;
  }
}

bool is_ignored_tag(std::string_view name) {
  return is(name, "SetUp") || is(name, "Setup") || is(name, "PlyCount");
}

class PgnImporter {
 public:
  PgnImporter(const ImportConfig& config, WriterHandle& writer, ErrorLog& log, uint64_t& bytes_read)
      : config_(config),
        writer_(writer),
        log_(log),
        bytes_read_(bytes_read),
        ids_(config.game_id_offset),
        batch_(GameBatch::with_default_room()) {}

  void on_game(const PgnGameText& game) {
    if (import_interrupt() != 0) return;  // the games still buffered are not imported
    if (skipped_ < config_.skip) {
      ++skipped_;
      return;
    }
    import_game(game);
    follow_up();
  }

  void finish_batches() {
    if (!batch_.game_rows.empty()) hand_off_batch(writer_, std::move(batch_));
  }

  const ImportCounters& counters() const { return counters_; }
  std::vector<Issue>& pending_issues() { return pending_; }

 private:
  void import_game(const PgnGameText& game) {
    // The slots and the header list point into `game`, which outlives this call.
    for (auto& s : slots_) s.reset();
    headers_.clear();
    if (!header_names_.empty()) std::unordered_set<std::string_view>().swap(header_names_);
    std::optional<LenientFen> start;
    std::optional<std::string_view> bad_fen;

    for (const TagPair& tag : game.tags) {
      const std::string_view name = tag.name;
      const int slot = slot_of(name);
      if (slot >= 0) {
        slots_[slot] = tag.value;
      } else if (is(name, "FEN")) {
        if (trim_white_space(tag.value).empty()) continue;
        if (auto fen = parse_fen_lenient(tag.value)) {
          start = std::move(fen);
        } else if (!bad_fen) {
          bad_fen = tag.value;
        }
      } else if (!is_ignored_tag(name) && !header_listed(name)) {
        headers_.push_back(&tag);
      }
    }

    // Its movetext was not kept: it cannot be read.
    if (game.oversized) {
      record_issue("too_large", oversized_game_message(kMaxRecordBytes), 0);
      return;
    }
    if (bad_fen) {
      record_issue("bad_fen", *bad_fen, 0);
      return;
    }

    // The rows go straight into the batch; a failed game's are taken out again.
    GameBuilder builder(start ? start->board : chess::Board::startpos(), std::move(spare_moves_),
                        std::move(batch_.annotation_rows));
    PgnBuildHandler handler;
    handler.builder = &builder;
    walk_movetext(game.movetext, handler, scratch_);
    // A failed game is finished too, only to get its lists back for the next game.
    BuiltGame built = std::move(builder).finish();
    if (handler.failure) {
      record_issue(handler.failure, handler.failed_san, handler.ply);
      built.annotations.erase(built.annotations.begin() + static_cast<std::ptrdiff_t>(built.first_annotation),
                              built.annotations.end());
      keep_storage(built);
      return;
    }

    const int32_t game_id = ids_.take();
    ++counters_.games;
    counters_.moves += built.total_moves;

    GameRow& row = batch_.game_rows.emplace_back();
    row.game_id = game_id;
    row.event = header_text(slots_[kEvent]);
    row.site = header_text(slots_[kSite]);
    row.round = header_text(slots_[kRound]);
    row.white = header_text(slots_[kWhite]);
    row.black = header_text(slots_[kBlack]);
    row.annotator = header_text(slots_[kAnnotator]);
    row.time_control = header_text(slots_[kTimeControl]);
    if (slots_[kEco]) row.eco.emplace(*slots_[kEco]);
    if (slots_[kDate]) row.date = parse_pgn_date(*slots_[kDate]);
    row.result = pgn_result_code(slots_[kResult], built.last_status);
    if (slots_[kWhiteElo]) row.white_elo = parse_pgn_elo(*slots_[kWhiteElo]);
    if (slots_[kBlackElo]) row.black_elo = parse_pgn_elo(*slots_[kBlackElo]);
    copy_built_summary(built, row);
    row.move_tree.assign(built.moves.begin(), built.moves.end());  // sized to fit
    if (start) row.starting_fen = std::move(start->text);
    if (!headers_.empty()) {
      auto& pairs = row.headers.emplace();
      pairs.reserve(headers_.size());
      for (const TagPair* h : headers_) pairs.emplace_back(h->name, h->value);
    }

    batch_bytes_ += batch_bytes(row);
    for (size_t i = built.first_annotation; i < built.annotations.size(); ++i) {
      AnnotationRow& a = built.annotations[i];
      a.game_id = game_id;
      batch_bytes_ += batch_bytes(a);
    }
    keep_storage(built);
  }

  // Whether a header of this name is listed already; a game with very many tags is looked
  // up through a set, since scanning the list for each of them would take quadratic time.
  bool header_listed(std::string_view name) {
    if (headers_.size() < kHeaderScanLimit) {
      for (const TagPair* h : headers_) {
        if (h->name == name) return true;
      }
      return false;
    }
    if (header_names_.empty()) {
      for (const TagPair* h : headers_) header_names_.insert(h->name);
    }
    return !header_names_.insert(name).second;
  }

  // The move list goes to the next game's builder, the rows back to the batch.
  void keep_storage(BuiltGame& built) {
    spare_moves_ = std::move(built.moves);
    batch_.annotation_rows = std::move(built.annotations);
  }

  void record_issue(const char* issue_class, std::string_view text, uint32_t ply) {
    ++counters_.errors;
    game_failed_ = true;
    Issue issue;
    issue.message.assign(text);
    const auto raw = [&](int slot) -> std::string_view {
      return slots_[slot].value_or(std::string_view());
    };
    issue.desc.reserve(64);
    issue.desc.append(raw(kWhite)).append(" vs ").append(raw(kBlack)).append(" (").append(raw(kEvent));
    if (slots_[kDate] && !slots_[kDate]->empty()) issue.desc.append(", ").append(*slots_[kDate]);
    issue.desc.append(")");
    issue.issue_class = issue_class;
    issue.action = "dropped";
    issue.game = counters_.games + counters_.errors;
    issue.ply = ply;
    pending_.push_back(std::move(issue));
  }

  void follow_up() {
    if (!pending_.empty()) {
      if (log_.file) {
        log_issues(log_, pending_);
      } else {
        pending_.clear();
      }
    }
    if (game_failed_ && config_.exit_on_error) {
      write_issue_summary(log_, counters_.games, counters_.errors, 0);
      exit_process(1);
    }
    game_failed_ = false;
    const uint64_t batch = config_.batch_size == 0 ? 1 : config_.batch_size;
    if (config_.progress && counters_.games / batch > last_progress_ / batch) {
      try_print_stderr_text(JsonLine()
                                .add("type", "progress")
                                .add("games", counters_.games)
                                .add("moves", counters_.moves)
                                .add("errors", counters_.errors)
                                .add("bytes_read", bytes_read_)
                                .line());
      last_progress_ = counters_.games;
    }
    if (batch_.game_rows.size() >= config_.batch_size ||
        (batch_bytes_ >= kBatchByteBudget && !batch_.game_rows.empty())) {
      hand_off_batch(writer_, std::move(batch_));
      batch_ = take_spare_batch(writer_);
      batch_bytes_ = 0;
    }
  }

  const ImportConfig& config_;
  WriterHandle& writer_;
  ErrorLog& log_;
  uint64_t& bytes_read_;
  GameIds ids_;
  GameBatch batch_;
  ImportCounters counters_;
  std::vector<Issue> pending_;
  std::optional<std::string_view> slots_[kSlotCount];
  std::vector<const TagPair*> headers_;  // the tags bound for the headers map, first of each name
  static constexpr size_t kHeaderScanLimit = 32;
  std::unordered_set<std::string_view> header_names_;  // names of headers_, once it is long
  std::string scratch_;
  std::vector<MoveCode> spare_moves_;
  size_t batch_bytes_ = 0;  // about the memory the current batch's rows take
  uint64_t skipped_ = 0;
  uint64_t last_progress_ = 0;
  bool game_failed_ = false;
};

}  // namespace

Status run_pgn_import(const std::optional<std::string>& input, ImportConfig config) {
  Result<std::optional<WriterSetup>> setup = open_native_database(config);
  if (!setup) return setup.status();
  WriterHandle writer = spawn_writer(std::move(*setup));
  take_import_interrupts();
  const auto start = std::chrono::steady_clock::now();
  uint64_t bytes_read = 0;
  ErrorLog log = open_error_log(config.error_log, config.error_log_limit);

  std::unique_ptr<ByteSource> source = open_pgn_input(input);
  InterruptibleSource interruptible(*source);
  CountingSource counted(interruptible, &bytes_read);

  PgnImporter importer(config, writer, log, bytes_read);
  PgnStreamOptions options;
  if (config.limit) {
    // The skipped games are read too; --limit counts from the first one kept.
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    options.limit = *config.limit > max - config.skip ? max : *config.limit + config.skip;
  }
  const std::optional<ReadError> read_error =
      read_pgn_stream(counted, options, [&](const PgnGameText& game) { importer.on_game(game); });
  if (const int signal = import_interrupt()) {
    log.file.reset();  // the lines so far, without a summary
    end_interrupted_import(std::move(writer), signal);
  }

  log_issues(log, importer.pending_issues());
  const ImportCounters counters = importer.counters();
  write_issue_summary(log, counters.games, counters.errors, 0);
  const std::optional<std::string> title = input ? file_stem_title(*input) : std::nullopt;
  importer.finish_batches();
  // The setup it returns is dropped here, closing the database.
  if (const Status joined = join_writer(std::move(writer)).status(); !joined.is_ok()) return joined;
  if (const int signal = import_interrupt()) exit_interrupted(signal);
  if (config.output_dir) write_manifest(*config.output_dir, false, title);
  print_results(counters.games, counters.moves, counters.errors, 0, bytes_read, config.output_dir, start,
                config.progress);
  if (read_error) {
    // The games before the failure are stored; the run still reports that input was lost.
    return Status::input_error("Cannot read " + (input ? *input : std::string("standard input")) + ": " +
                               read_error->message);
  }
  return Status::ok();
}

}  // namespace tavrik
