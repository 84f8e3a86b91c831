// Export benchmark helper.
//
//   bench_export make-db DB GAMES SEED     a native database of GAMES seeded random legal
//                                          games (Lichess-like: clock comments, some NAGs,
//                                          a variation now and then), for when no import
//                                          is at hand
//   bench_export run DB OUT READERS [WINDOW [DROP]]
//                                          the export with READERS reading and formatting
//                                          threads (0: the default), id windows of WINDOW
//                                          and DuckDB's block cache emptied every DROP
//                                          windows (0 or none: the defaults); prints
//                                          seconds and bytes
//   bench_export read DB [READERS]         the readers alone, nothing formatted, batches
//                                          dropped as they come
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "chess/board.h"
#include "columnar/duck_database.h"
#include "columnar/table_schema.h"
#include "columnar/table_writer.h"
#include "export/export_command.h"
#include "export/export_reader.h"
#include "game/game_builder.h"

using namespace tavrik;

namespace {

// SplitMix64: the state moves on by a fixed step, wrapping at 64 bits, and the rest mixes a copy
// of it. Equal seeds give equal sequences, and each call advances the caller's state.
uint64_t next_random(uint64_t& s) {
  uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

const char* kNames[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"};
const char* kOpenings[] = {"Sicilian Defense", "Ruy Lopez", "Queen's Gambit Declined", "King's Indian Defense",
                           "French Defense", "Caro-Kann Defense"};

// Replaces `out` with a clock comment in hours, minutes and seconds. The doubled percent sign
// prints as one, so 180 seconds becomes "[%clk 0:03:00]".
void clock_text(uint32_t seconds, std::string& out) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "[%%clk %u:%02u:%02u]", seconds / 3600, seconds / 60 % 60, seconds % 60);
  out = buf;
}

// Plays one random game through GameBuilder, then fills `row` with the moves and made-up headers.
// Annotations are appended to `notes`, which the games of a batch share. Everything draws on the
// same `rng`, so an added or removed draw changes all that follows, later games included.
void make_game(int32_t id, uint64_t& rng, GameRow& row, AnnotationRows& notes) {
  GameBuilder builder(chess::Board::startpos());
  // Aims at 20 to 119 plies; mate or stalemate can end the game sooner.
  const int plies = 20 + static_cast<int>(next_random(rng) % 100);
  chess::MoveList legal;
  std::string clock;
  uint32_t clocks[2] = {180, 180};
  for (int ply = 0; ply < plies; ++ply) {
    builder.board().legal_moves(legal);
    // Must come before the draw below, which takes a remainder by legal.size and would divide by
    // zero.
    if (legal.size == 0) break;
    const chess::Move m = legal.moves[next_random(rng) % legal.size];
    if (!builder.play_move(m).is_ok()) break;
    // Even plies use the first clock and odd plies the second, so each side's time runs down
    // separately.
    uint32_t& c = clocks[ply & 1];
    // Takes off 0 to 3 seconds, and only while more than 3 are left. The unsigned value therefore
    // cannot wrap: 4 can fall to 1, and from 3 down it stays put.
    c = c > 3 ? c - static_cast<uint32_t>(next_random(rng) % 4) : c;
    clock_text(c, clock);
    builder.add_comment(clock);
    // About one move in 16 gets a NAG, from 1 to 6.
    if (next_random(rng) % 16 == 0) builder.add_nag(static_cast<uint8_t>(1 + next_random(rng) % 6));
    // From the sixth ply on, about one move in 40 is followed by a variation of up to three plies.
    if (ply > 4 && next_random(rng) % 40 == 0) {
      builder.begin_variation();
      for (int k = 0; k < 3; ++k) {
        // The list is shared with the main line; that is harmless because each ply refills it
        // before drawing.
        builder.board().legal_moves(legal);
        if (legal.size == 0 || !builder.play_move(legal.moves[next_random(rng) % legal.size]).is_ok()) break;
      }
      // Reached after an early break as well, so every variation begun is closed before the main
      // line goes on.
      builder.end_variation();
    }
  }
  BuiltGame built = std::move(builder).finish();
  // Starts from default values, so that fields not set below hold nothing left over from the
  // caller.
  row = GameRow{};
  row.game_id = id;
  row.event = "Rated Blitz game";
  row.site = "https://example.org/" + std::to_string(next_random(rng) % 100000000);
  // The first of a month from January 2020 to December 2024, written as one number. Draws of 3 and
  // 11 give 20200101 + 30000 + 1100 = 20231201.
  row.date = 20200101 + static_cast<uint32_t>(next_random(rng) % 5) * 10000 + static_cast<uint32_t>(next_random(rng) % 12) * 100;
  row.round = "-";
  row.white = kNames[next_random(rng) % 9];
  row.black = kNames[next_random(rng) % 9];
  row.result = static_cast<GameResult>(next_random(rng) % 7);
  // Ratings run from 1200 to 2699, drawn separately for each side.
  row.white_elo = static_cast<uint16_t>(1200 + next_random(rng) % 1500);
  row.black_elo = static_cast<uint16_t>(1200 + next_random(rng) % 1500);
  row.eco = "B" + std::to_string(10 + next_random(rng) % 90);
  row.time_control = "180+0";
  row.move_count = static_cast<int16_t>(built.main_line_plies);
  row.move_tree = std::move(built.moves);
  row.headers = std::vector<std::pair<std::string, std::string>>{
      {"Opening", kOpenings[next_random(rng) % 6]}, {"Termination", "Normal"}};
  // The builder was never told the game's id, so each annotation is copied and stamped with it
  // here, to match its row in the games table.
  for (AnnotationRow a : built.annotations) {
    a.game_id = id;
    notes.push_back(a);
  }
}

// Creates both tables in a new file, then generates and appends games batch by batch, so memory
// holds one batch at most. Returns 1 after printing the message when a step fails.
int make_db(const std::string& path, uint64_t games, uint64_t seed) {
  // Rows from an earlier run must not mix with the new ones. A file that does not exist is no
  // error here.
  std::filesystem::remove(path);
  auto db = DuckDatabase::open(path, DuckAccess::kReadWrite);
  if (!db || !db->execute(games_table_statement()).is_ok() || !db->execute(annotations_table_statement()).is_ok()) {
    std::fprintf(stderr, "cannot set up %s: %s\n", path.c_str(), db.status().message().c_str());
    return 1;
  }
  GamesTableWriter games_writer;
  AnnotationsTableWriter notes_writer;
  std::vector<GameRow> rows;
  AnnotationRows notes;
  uint64_t rng = seed;
  // `done` advances only in the inner loop, which stops at 20000 rows or at the last game: 45000
  // games make batches of 20000, 20000 and 5000. With zero games the tables stay empty.
  for (uint64_t done = 0; done < games;) {
    rows.clear();
    notes.clear();
    for (; rows.size() < 20000 && done < games; ++done) {
      rows.emplace_back();
      // Ids start at 1 and continue across batches. The reference to the new row is used only
      // during this call, before another emplace_back can move the rows.
      make_game(static_cast<int32_t>(done + 1), rng, rows.back(), notes);
    }
    // The comma operator discards fprintf's count, so the function returns 1.
    if (Status e = games_writer.append(db->connection(), rows); !e.is_ok()) return std::fprintf(stderr, "%s\n", e.message().c_str()), 1;
    if (Status e = notes_writer.append(db->connection(), notes); !e.is_ok()) return std::fprintf(stderr, "%s\n", e.message().c_str()), 1;
  }
  // Brings what is still in DuckDB's write-ahead log into the database file, so that the size
  // printed below covers all the rows.
  if (Status e = db->execute("CHECKPOINT"); !e.is_ok()) return std::fprintf(stderr, "%s\n", e.message().c_str()), 1;
  db->close();
  std::printf("made %s: %llu games, %.1f MB\n", path.c_str(), static_cast<unsigned long long>(games),
              std::filesystem::file_size(path) / 1e6);
  return 0;
}

// Times one whole run_export call, including whatever it does to open and close its files. A
// failed export prints its message and passes its own exit status on.
int run(const std::string& db, const std::string& out, unsigned readers, int64_t window, size_t drop) {
  const auto t0 = std::chrono::steady_clock::now();
  std::fflush(stdout);
  ExportOptions options;
  options.input = db;
  options.output = out;
  options.max_games_per_file = 0;
  ExportTuning tuning;
  tuning.readers = readers;
  tuning.window = window;
  tuning.windows_per_cache_drop = drop;
  const Status status = run_export(options, tuning);
  // Taken before the status check and the file size lookup, so neither counts in the time.
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!status.is_ok()) {
    std::fprintf(stderr, "%s\n", status.message().c_str());
    return status.exit_status();
  }
  std::printf("seconds %.3f bytes %llu\n", s, static_cast<unsigned long long>(std::filesystem::file_size(out)));
  return 0;
}

std::vector<FormattedGame> no_formatting(std::span<const ExportGame> games) {
  return std::vector<FormattedGame>(games.size());
}

// Measures reading alone: export_reader sends batches into a channel, and a second thread takes
// them out, counts their games and drops them. The time includes opening the database.
int read_only(const std::string& db, unsigned readers) {
  const auto t0 = std::chrono::steady_clock::now();
  auto connection = DuckDatabase::open(db, DuckAccess::kReadOnly);
  if (!connection) return std::fprintf(stderr, "%s\n", connection.status().message().c_str()), 1;
  auto [sender, receiver] = ExportChannel::make();
  uint64_t games = 0;
  // The thread owns the receiving end and runs until receive() yields nothing more. It alone
  // writes `games`, which is read here only after the join, so a plain integer will do.
  std::thread drain([&games, r = std::move(receiver)]() mutable {
    while (auto batch = r.receive()) games += batch->games.size();
  });
  if (!connection->execute("SET threads = 1").is_ok()) return 1;
  const Status read = export_reader(*connection, EXPORT_ID_WINDOW, sender, readers, no_formatting);
  // Closing has to come before the join: it is what ends the drain loop, and without it the join
  // would wait forever.
  sender.close();
  drain.join();
  // Looked at only now so that the drain thread has finished on failure too.
  if (!read.is_ok()) return std::fprintf(stderr, "%s\n", read.message().c_str()), 1;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("read %llu games in %.3f s\n", static_cast<unsigned long long>(games), s);
  return 0;
}

}  // namespace

// Picks the mode by name and exact argument count; anything else prints the usage and returns 2.
// Numbers go through strtoul and its relatives, which turn text without leading digits into 0.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make-db" && argc == 5) return make_db(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
  if (mode == "run" && argc >= 5 && argc <= 7) {
    // A WINDOW or DROP left out is passed as 0, the same as typing 0.
    return run(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)),
               argc >= 6 ? std::strtoll(argv[5], nullptr, 10) : 0, argc == 7 ? std::strtoull(argv[6], nullptr, 10) : 0);
  }
  if (mode == "read" && (argc == 3 || argc == 4)) {
    return read_only(argv[2], argc == 4 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : EXPORT_MAX_READERS);
  }
  std::fprintf(stderr, "usage: %s make-db DB GAMES SEED | run DB OUT READERS [WINDOW [DROP]] | read DB [READERS]\n", argv[0]);
  return 2;
}
