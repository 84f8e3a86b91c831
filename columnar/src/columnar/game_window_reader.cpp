/*
 * Plans windows of game ids and reads each one back through two prepared statements, one per
 * table. Within a window the games come first, in id order; the annotation rows are then gathered
 * in a map by game id and moved into the matching games. Column values are range-checked before
 * they are narrowed, and a value that cannot be converted ends the read with an input error. Each
 * fetch loop is followed by a status check, since a NULL chunk alone does not tell the end from a
 * failure.
 */
#include "columnar/game_window_reader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

#include "columnar/chunk_column.h"
#include "columnar/table_schema.h"

namespace tavrik {
namespace {

// The order matters: game_window_starts makes a single forward pass and compares each id only with
// the end of the latest window.
constexpr const char* kIdsSql = "SELECT game_id FROM games WHERE game_id IS NOT NULL ORDER BY game_id";
// Half-open, so adjoining windows share no id; the placeholders are bound in the order lo, hi.
constexpr const char* kWindowSql = " WHERE game_id >= ? AND game_id < ?";

// The game columns read into an ExportGame, in the order the code below takes them.
constexpr std::array<const char*, 17> kRead = {
    "game_id", "event",     "site",      "round", "white",    "black",     "annotator",    "time_control", "eco",
    "date",    "result",    "white_elo", "black_elo", "tags", "move_tree", "starting_fen", "headers"};

// Where each of kRead stands in the games SELECT.
std::vector<idx_t> read_positions() {
  // Each name in kRead must be a kGame column of games_schema(): find would otherwise give
  // selected.size(), one past the last column of the SELECT.
  const std::vector<std::string_view> selected = game_columns(games_schema());
  std::vector<idx_t> at;
  for (const char* name : kRead) {
    at.push_back(static_cast<idx_t>(std::find(selected.begin(), selected.end(), name) - selected.begin()));
  }
  return at;
}

using WindowAnnotations = std::unordered_map<int32_t, std::vector<ExportAnnotations::Entry>>;

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();

// Adds the rows of [lo, hi) to `window` by game id, each list keeping the order in which its rows
// arrive. Rows of games that the text filter leaves out are gathered too and later match no game.
Status fetch_annotations(DuckStatement& statement, int64_t lo, int64_t hi, WindowAnnotations& window) {
  DuckResult result;
  if (Status err = statement.execute(result, lo, hi); !err.is_ok()) return err;
  std::string error;
  // Rows mostly come grouped by game: remember the last game's list.
  std::vector<ExportAnnotations::Entry>* last = nullptr;
  int32_t last_id = 0;
  while (DuckChunk chunk{duckdb_fetch_chunk(*result.get())}) {
    const idx_t rows = duckdb_data_chunk_get_size(chunk.get());
    const ChunkColumn game_id(chunk.get(), 0, "game_id");
    const ChunkColumn move_id(chunk.get(), 1, "move_id");
    const ChunkColumn comment(chunk.get(), 2, "comment");
    const ChunkColumn starting(chunk.get(), 3, "starting_comment");
    const ChunkColumn nags(chunk.get(), 4, "nags");
    if (Status err = comment.check_text_type(); !err.is_ok()) return err;
    if (Status err = starting.check_text_type(); !err.is_ok()) return err;
    for (idx_t r = 0; r < rows; ++r) {
      const auto gid = game_id.integer(r, kI32Min, kI32Max, error);
      const auto mid = move_id.integer(r, kI32Min, kI32Max, error);
      // One check serves both reads, and it precedes the NULL test so that a conversion error is
      // reported with its own text.
      if (!error.empty()) return Status::input_error(error);
      if (!gid || !mid) return Status::input_error(std::string("Conversion Error: NULL game_id or move_id in annotations"));
      ExportAnnotation a;
      nags.u8_list(r, a.nags);
      a.comment = comment.text(r);
      a.starting_comment = starting.text(r);
      // A pointer to an unordered_map element survives rehashing, so `last` stays valid while
      // other games are added. Rows that are not grouped still land in the right list, at the cost
      // of another lookup.
      if (!last || last_id != *gid) {
        last_id = static_cast<int32_t>(*gid);
        last = &window[last_id];
      }
      last->emplace_back(static_cast<int32_t>(*mid), std::move(a));
    }
  }
  if (Status fetched = result.fetch_status(); !fetched.is_ok()) return fetched;
  return Status::ok();
}

// The cast loses nothing only because the caller has already had integer() check the range of T.
// NULL stays without a value, so a missing rating differs from a rating of 0.
template <typename T>
std::optional<T> narrow(const std::optional<int64_t>& v) {
  if (!v) return std::nullopt;
  return static_cast<T>(*v);
}

// Appends to `games` row by row; when a later row fails, those already appended stay there.
Status fetch_games(DuckStatement& statement, const std::vector<idx_t>& at, int64_t lo, int64_t hi,
                  std::vector<ExportGame>& games) {
  DuckResult result;
  if (Status err = statement.execute(result, lo, hi); !err.is_ok()) return err;
  std::string error;
  while (DuckChunk chunk{duckdb_fetch_chunk(*result.get())}) {
    const idx_t rows = duckdb_data_chunk_get_size(chunk.get());
    std::vector<ChunkColumn> c;
    c.reserve(kRead.size());
    // From here on c[i] is the column named kRead[i], wherever it stands in the SELECT. The
    // literal indexes below therefore have to change together with kRead.
    for (idx_t i = 0; i < kRead.size(); ++i) c.emplace_back(chunk.get(), at[i], kRead[i]);
    // These are the columns read with text() below, checked once per chunk before any row is
    // touched.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 15}) {
      if (Status err = c[i].check_text_type(); !err.is_ok()) return err;
    }
    for (idx_t r = 0; r < rows; ++r) {
      ExportGame g;
      const auto gid = c[0].integer(r, kI32Min, kI32Max, error);
      // Set only when no error is pending, so the first message is kept.
      if (error.empty() && !gid) error = "Conversion Error: NULL game_id in games";
      const auto date = c[9].integer(r, 0, std::numeric_limits<uint32_t>::max(), error);
      const auto result_code = c[10].integer(r, 0, std::numeric_limits<uint8_t>::max(), error);
      const auto white_elo = c[11].integer(r, 0, std::numeric_limits<uint16_t>::max(), error);
      const auto black_elo = c[12].integer(r, 0, std::numeric_limits<uint16_t>::max(), error);
      // Past this point gid is known to hold a value, which the dereference below needs.
      if (!error.empty()) return Status::input_error(error);
      g.game_id = static_cast<int32_t>(*gid);
      g.event = c[1].text(r);
      g.site = c[2].text(r);
      g.round = c[3].text(r);
      g.white = c[4].text(r);
      g.black = c[5].text(r);
      g.annotator = c[6].text(r);
      g.time_control = c[7].text(r);
      g.eco = c[8].text(r);
      g.date = narrow<uint32_t>(date);
      // NULL becomes kAbsent, 0 to 6 are cast to the enumerator of that value, and 7 to 255 become
      // kOther; a stored 9, for example, reads as kOther.
      g.result = !result_code ? GameResult::kAbsent
                 : *result_code <= 6 ? static_cast<GameResult>(*result_code)
                                     : GameResult::kOther;
      g.white_elo = narrow<uint16_t>(white_elo);
      g.black_elo = narrow<uint16_t>(black_elo);
      // A NULL list leaves g.tags without a value, whereas an empty list still gives it one, so
      // the two stay distinct.
      if (!c[13].list_is_null(r)) c[13].text_list(r, g.tags.emplace());
      c[14].u16_list(r, g.moves);
      g.starting_fen = c[15].text(r);
      g.headers = c[16].text_map(r);
      games.push_back(std::move(g));
    }
  }
  if (Status fetched = result.fetch_status(); !fetched.is_ok()) return fetched;
  return Status::ok();
}

}  // namespace

Result<GameWindowReader> GameWindowReader::prepare(duckdb_connection connection) {
  auto annotations =
      DuckStatement::prepare(connection, select_game_columns(annotations_schema()) + kWindowSql);
  if (!annotations) return annotations.status();
  // ORDER BY is more than presentation: read_annotations recognises rows sharing an id by their
  // being neighbours.
  auto games =
      DuckStatement::prepare(connection, select_game_columns(games_schema()) + kWindowSql +
                                             " AND " + TEXT_TAG_FILTER + " ORDER BY game_id");
  if (!games) return games.status();
  return GameWindowReader(std::move(*annotations), std::move(*games));
}

GameWindowReader::GameWindowReader(DuckStatement annotations, DuckStatement games)
    : annotations_(std::move(annotations)), games_(std::move(games)), positions_(read_positions()) {}

Status GameWindowReader::read_games(int64_t lo, int64_t hi, std::vector<ExportGame>& games) {
  return fetch_games(games_, positions_, lo, hi, games);
}

Status GameWindowReader::read_annotations(int64_t lo, int64_t hi, std::span<ExportGame> games) {
  WindowAnnotations window;
  if (Status err = fetch_annotations(annotations_, lo, hi, window); !err.is_ok()) return err;
  for (size_t i = 0; i < games.size(); ++i) {
    // Rows sharing an id (no key forbids it) each get the annotations; they come in id
    // order, so each copies the one before.
    if (i > 0 && games[i - 1].game_id == games[i].game_id) {
      // The first game of an id took the list out of the map, so a lookup here would find nothing.
      // With ids 5, 5, 8 the second 5 copies from the first, and 8 is looked up.
      games[i].annotations = games[i - 1].annotations;
    } else if (auto it = window.find(games[i].game_id); it != window.end()) {
      games[i].annotations = ExportAnnotations(std::move(it->second));
      window.erase(it);
    }
  }
  return Status::ok();
}

Status GameWindowReader::read(int64_t lo, int64_t hi, std::vector<ExportGame>& games) {
  // Games the caller already had stand before `first` and are left alone. The span is formed only
  // after read_games, whose appending may move the vector's storage.
  const size_t first = games.size();
  if (Status err = read_games(lo, hi, games); !err.is_ok()) return err;
  return read_annotations(lo, hi, std::span<ExportGame>(games).subspan(first));
}

// With width 100 and ids 3, 50, 102, 103, 500 the starts are 3, 103 and 500: the first window ends
// at 103, so 50 and 102 fall inside it, and the gap from 203 to 500 yields no empty windows.
Result<std::vector<int64_t>> game_window_starts(duckdb_connection connection, int64_t width) {
  auto statement = DuckStatement::prepare(connection, kIdsSql);
  if (!statement) return statement.status();
  std::string error;
  DuckResult result;
  if (Status err = statement->execute(result); !err.is_ok()) return err;
  std::vector<int64_t> starts;
  int64_t end = 0;  // of the last window
  while (DuckChunk chunk{duckdb_fetch_chunk(*result.get())}) {
    const idx_t rows = duckdb_data_chunk_get_size(chunk.get());
    const ChunkColumn ids(chunk.get(), 0, "game_id");
    for (idx_t r = 0; r < rows; ++r) {
      const std::optional<int64_t> id = ids.integer(r, kI64Min, kI64Max, error);
      if (!error.empty()) return Status::input_error(error);
      // Until a first window exists `end` is a mere 0, and comparing with it would drop negative
      // ids.
      if (!id || (!starts.empty() && *id < end)) continue;
      starts.push_back(*id);
      // Clamped because the sum could overflow a signed integer; `width` must not be negative, or
      // the subtraction would overflow instead.
      end = *id > kI64Max - width ? kI64Max : *id + width;
    }
  }
  if (Status fetched = result.fetch_status(); !fetched.is_ok()) return fetched;
  return starts;
}

Result<uint64_t> count_real_games(duckdb_connection connection) {
  auto statement = DuckStatement::prepare(
      connection, std::string("SELECT count(*) FROM games WHERE ") + TEXT_TAG_FILTER);
  if (!statement) return statement.status();
  DuckResult result;
  if (Status err = statement->execute(result); !err.is_ok()) return err;
  std::optional<uint64_t> total;
  while (DuckChunk chunk{duckdb_fetch_chunk(*result.get())}) {
    if (duckdb_data_chunk_get_size(chunk.get()) == 0) continue;
    // count(*) yields a BIGINT that is not NULL, so the vector is read directly as int64_t.
    auto* counts = static_cast<int64_t*>(duckdb_vector_get_data(duckdb_data_chunk_get_vector(chunk.get(), 0)));
    total = static_cast<uint64_t>(counts[0]);
    break;
  }
  // Checked before `total`, so that DuckDB's own reason wins over the general message.
  if (Status fetched = result.fetch_status(); !fetched.is_ok()) return fetched;
  if (!total) return Status::input_error(std::string("no count returned"));
  return *total;
}

}  // namespace tavrik
