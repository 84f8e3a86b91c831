// Pushes synthetic, realistic game batches (80-ply move trees with a variation, 12 PGN
// headers, a few annotations per game) through the columnar layer and the appender into a
// temporary database, and prints game rows/s and annotation rows/s.
//
//   bench_writer [games=400000] [batch=20000]
// It stores the same batches three times: as its peer with one annotations connection and a
// commit per batch, then grouped commits on four connections with default and 16384-row
// row groups, and prints the ratios.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "columnar/duck_database.h"
#include "columnar/table_schema.h"
#include "columnar/batch_store.h"

using namespace tavrik;

namespace {

// make_batch picks from these three tables with literal divisors (8 players, 5 events, 4
// openings), so a table and its divisor must change together: a shorter table would be read past
// its end, and entries added to a longer one would go unused.
const char* kPlayers[] = {"Carlsen, Magnus", "Nakamura, Hikaru", "Caruana, Fabiano",
                          "Firouzja, Alireza", "Ding, Liren", "Nepomniachtchi, Ian",
                          "Gukesh, Dommaraju", "Praggnanandhaa, R."};
const char* kEvents[] = {"Tata Steel Masters", "Norway Chess", "Sinquefield Cup",
                         "Titled Tuesday Blitz", "FIDE World Cup"};
const char* kOpenings[] = {"Sicilian Defense: Najdorf Variation", "Ruy Lopez: Berlin Defense",
                           "Queen's Gambit Declined", "King's Indian Defense"};

// Refills both containers with games numbered first_id to first_id + n - 1 and their annotations.
// The random values are seeded from first_id alone, so a batch does not depend on the ones built
// before it.
void make_batch(int32_t first_id, size_t n, std::vector<GameRow>& games,
                AnnotationRows& notes) {
  games.clear();
  notes.clear();
  uint32_t seed = static_cast<uint32_t>(first_id) * 2654435761u;
  // Unsigned arithmetic wraps modulo 2^32, so overflow is well defined here. Each call advances
  // seed, so adding or moving a call changes the values drawn after it.
  auto rnd = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (size_t i = 0; i < n; ++i) {
    GameRow g;
    g.game_id = first_id + static_cast<int32_t>(i);
    g.event = kEvents[rnd() % 5];
    g.site = "Wijk aan Zee NED";
    g.date = 20000101 + rnd() % 240000 / 100 * 100 % 250000;
    g.round = std::to_string(rnd() % 13 + 1) + "." + std::to_string(rnd() % 6 + 1);
    g.white = kPlayers[rnd() % 8];
    g.black = kPlayers[rnd() % 8];
    g.result = static_cast<GameResult>(rnd() % 7);
    g.white_elo = static_cast<uint16_t>(2500 + rnd() % 350);
    g.black_elo = static_cast<uint16_t>(2500 + rnd() % 350);
    g.eco = std::string("B") + std::to_string(10 + rnd() % 90);
    g.time_control = "40/7200:3600";
    g.move_count = 80;
    // 80 main-line codes, 4 variation codes and 2 markers make 86, so room for 90 avoids
    // reallocation. move_count covers only the 80.
    g.move_tree.reserve(90);
    for (int ply = 0; ply < 80; ++ply) {
      g.move_tree.push_back(static_cast<MoveCode>(rnd() & 0x3FFF));
      if (ply == 30) {  // one short variation
        g.move_tree.push_back(VARIATION_START_CODE);
        for (int k = 0; k < 4; ++k) g.move_tree.push_back(static_cast<MoveCode>(rnd() & 0x3FFF));
        g.move_tree.push_back(VARIATION_END_CODE);
      }
    }
    g.min_wp = 3, g.min_wn = 1, g.min_wb = 1, g.min_wr = 2, g.min_wq = 0;
    g.min_bp = 4, g.min_bn = 0, g.min_bb = 1, g.min_br = 2, g.min_bq = 0;
    g.headers = std::vector<std::pair<std::string, std::string>>{
        {"Opening", kOpenings[rnd() % 4]}, {"WhiteFideId", std::to_string(1500000 + rnd() % 9999)}};
    games.push_back(std::move(g));

    // Two to four rows per game, each k filling one field: a comment, a NAG, a starting comment,
    // then another comment. With count 2 a game gets the first two. No row stays empty; empty rows
    // are not stored and would inflate the annotations/s figure.
    const int count = 2 + static_cast<int>(rnd() % 3);
    for (int k = 0; k < count; ++k) {
      const size_t a = notes.add(first_id + static_cast<int32_t>(i), static_cast<int32_t>(rnd() % 85));
      if (k == 0) notes.set_comment(a, "[%clk 1:23:45] The critical moment of the game.");
      if (k == 1) {
        const uint8_t nag = static_cast<uint8_t>(1 + rnd() % 6);
        notes.set_nags(a, std::span<const uint8_t>(&nag, 1));
      }
      if (k == 2) notes.set_starting_comment(a, "Better was");
      if (k == 3) notes.set_comment(a, "[%eval 0.35]");
    }
  }
}

// Stores every batch into a fresh database.db with `options`, checkpoints and closes it;
// prints and returns the seconds it took.
double store_all(const char* label, size_t row_groups, const BatchStoreOptions& options,
                 std::vector<std::pair<std::vector<GameRow>, AnnotationRows>> batches, size_t game_rows,
                 size_t note_rows) {
  // mkdtemp overwrites the six X's inside pattern, so after the call pattern is the real directory
  // name, used for the database path and for the removal at the end.
  std::string pattern = (std::filesystem::temp_directory_path() / "tavrik-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::exit(1);
  const std::string path = pattern + "/database.db";
  auto db = row_groups == 0 ? DuckDatabase::open(path, DuckAccess::kReadWrite)
                            : DuckDatabase::open_with_row_groups(path, row_groups);
  // Short-circuiting keeps the statements from running on a database that did not open. The tables
  // are created before the clock starts and before BatchStore is given the database.
  if (!db || !db->execute("SET memory_limit = '256MB'").is_ok() ||
      !db->execute("SET checkpoint_threshold='256MB'").is_ok() || !db->execute(games_table_statement()).is_ok() ||
      !db->execute(annotations_table_statement()).is_ok()) {
    std::fprintf(stderr, "setup failed: %s\n", db.status().message().c_str());
    std::exit(1);
  }
  using Clock = std::chrono::steady_clock;
  auto t1 = Clock::now();
  {
    // The inner block destroys the store before the time is taken and before the database is
    // checkpointed and closed.
    BatchStore store(*db, options);
    for (auto& [games, notes] : batches) {
      // The annotations are given away here, yet the caller keeps its own: batches is a by-value
      // copy, made before the clock starts, so each of the three runs gets the full data.
      if (Status e = store.store(games, std::move(notes)); !e.is_ok()) {
        std::fprintf(stderr, "%s\n", e.message().c_str());
        std::exit(1);
      }
    }
    if (Status e = store.finish(); !e.is_ok()) {
      std::fprintf(stderr, "%s\n", e.message().c_str());
      std::exit(1);
    }
  }
  const double store_s = std::chrono::duration<double>(Clock::now() - t1).count();
  auto t4 = Clock::now();
  if (Status e = db->execute("CHECKPOINT"); !e.is_ok()) std::fprintf(stderr, "checkpoint: %s\n", e.message().c_str());
  db->close();
  const double close_s = std::chrono::duration<double>(Clock::now() - t4).count();
  const double total = store_s + close_s;
  std::printf("%-44s stored %.3f s + checkpoint/close %.3f s = %.3f s: %.0f games/s, %.0f annotations/s; file %.1f MB\n",
              label, store_s, close_s, total, game_rows / total, note_rows / total,
              std::filesystem::file_size(path) / 1048576.0);
  std::filesystem::remove_all(pattern);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 400000;
  const size_t batch = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000;

  // All batches are built first, so that only storing is timed.
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  std::vector<std::pair<std::vector<GameRow>, AnnotationRows>> batches;
  size_t game_rows = 0, note_rows = 0;
  // The last batch takes what is left: 50000 games in batches of 20000 start at ids 1, 20001 and
  // 40001, the last holding 10000. The references into batches are used only until the next
  // emplace_back, which may move the elements.
  for (size_t done = 0; done < total; done += batch) {
    auto& [games, notes] = batches.emplace_back();
    make_batch(static_cast<int32_t>(done + 1), std::min(batch, total - done), games, notes);
    game_rows += games.size();
    note_rows += notes.size();
  }
  const double build_s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("games: %zu rows, annotations: %zu rows, batch %zu; built in %.3f s (not counted)\n", game_rows,
              note_rows, batch, build_s);

  // The peer: one annotations connection, every batch committed on its own.
  BatchStoreOptions serial;
  serial.annotation_connections = 1;
  serial.games_commit_rows = 0;
  const double peer = store_all("1 connection, per-batch commits", 0, serial, batches, game_rows, note_rows);
  const double ours = store_all("4 connections, grouped commits", 0, BatchStoreOptions{}, batches, game_rows, note_rows);
  // The same 16384 goes to the database and to the store options; change both together.
  const double small = store_all("4 connections, grouped, 16384-row groups", 16384,
                                 BatchStoreOptions::for_row_groups(16384), batches, game_rows, note_rows);
  // Peer time divided by the other run's time, so above 1 means faster than the peer: 6 s against
  // 4 s prints 1.50x.
  std::printf("grouped vs per-batch: %.2fx; with 16384-row groups: %.2fx\n", peer / ours, peer / small);
  return 0;
}
