/*
 * Turns game rows, held one struct per game, into the column vectors of a single DuckDB chunk.
 * fill_games_chunk resets the chunk, has each column filled for all rows before the next, and sets
 * the row count last. The helpers that store strings report success as a bool, which is gathered
 * into one flag and becomes the returned status. Columns are found by the positions in the enum
 * below, so the enum, games_schema() and the CREATE TABLE text must keep the same order.
 */
#include "columnar/games_chunk.h"

#include <cassert>

#include "columnar/vector_fill.h"

namespace tavrik {

using namespace columnar_detail;

namespace {

// Column positions in `games`.
enum GamesColumn : idx_t {
  // Counting on from 0, kMinWp is 17 and the ten minima take 17 to 26, so kHasPromoW is 27 and
  // kHeaders is 31, the last of the 32 columns. A column inserted in the schema but not here
  // shifts all later positions, and values would land in vectors of another type.
  kGameId = 0,
  kEvent,
  kSite,
  kDate,
  kRound,
  kWhite,
  kBlack,
  kResult,
  kWhiteElo,
  kBlackElo,
  kEco,
  kAnnotator,
  kTimeControl,
  kMoveCount,
  kTags,
  kMoveTree,
  kStartingFen,
  kMinWp,  // ten minima follow in row order
  kHasPromoW = kMinWp + 10,
  kHasPromoB,
  kCreatedAt,
  kUpdatedAt,
  kHeaders,
};

using TextField = std::optional<std::string> GameRow::*;

// T must have the width of the column's type, because the slots are addressed as T: uint32_t for
// the date, uint16_t for a rating. An absent value leaves a zero in its slot, but the cleared
// validity bit is what marks it, so a stored 0 stays distinct from NULL.
template <typename T, typename Field>
void fill_optional_number(duckdb_vector vector, std::span<const GameRow> rows, Field field) {
  const idx_t n = rows.size();
  T* data = data_of<T>(vector);
  uint64_t* validity = all_valid(vector, n);
  for (idx_t i = 0; i < n; ++i) {
    const auto& value = rows[i].*field;
    if (value) {
      data[i] = static_cast<T>(*value);
    } else {
      data[i] = T{};
      set_null(validity, i);
    }
  }
}

bool fill_text(duckdb_vector vector, std::span<const GameRow> rows, TextField field) {
  const idx_t n = rows.size();
  uint64_t* validity = all_valid(vector, n);
  auto* strings = data_of<duckdb_string_t>(vector);
  bool ok = true;
  // &= does not short-circuit, so the remaining rows are still written after one text fails.
  for (idx_t i = 0; i < n; ++i) ok &= put_optional_text(strings, validity, i, rows[i].*field);
  return ok;
}

// Lays the codes of all rows end to end in the list's child vector; each row keeps an offset and a
// length. Rows with 3, 0 and 2 codes give the entries {0, 3}, {3, 0} and {3, 2}, with a total of
// 5.
void fill_move_tree(duckdb_vector vector, std::span<const GameRow> rows) {
  const idx_t n = rows.size();
  idx_t total = 0;
  for (const GameRow& row : rows) total += row.move_tree.size();
  // Reserving can move the child's storage, so the child's data pointer is fetched after this
  // call.
  duckdb_list_vector_reserve(vector, total);
  auto* entries = data_of<duckdb_list_entry>(vector);
  uint64_t* validity = all_valid(vector, n);
  uint16_t* items = data_of<uint16_t>(duckdb_list_vector_get_child(vector));
  idx_t offset = 0;
  for (idx_t i = 0; i < n; ++i) {
    const auto& codes = rows[i].move_tree;
    entries[i] = {offset, codes.size()};
    if (codes.empty()) {
      set_null(validity, i);  // no moves: NULL, not []
      continue;
    }
    std::memcpy(items + offset, codes.data(), codes.size() * sizeof(uint16_t));
    offset += codes.size();
  }
  // A list's child has a size of its own, which the chunk's row count does not set.
  duckdb_list_vector_set_size(vector, total);
}

// Unlike the move tree, a list that is present but empty stays an empty list here; an absent one
// becomes NULL.
bool fill_tags(duckdb_vector vector, std::span<const GameRow> rows) {
  const idx_t n = rows.size();
  idx_t total = 0;
  for (const GameRow& row : rows) total += row.tags ? row.tags->size() : 0;
  duckdb_list_vector_reserve(vector, total);
  auto* entries = data_of<duckdb_list_entry>(vector);
  uint64_t* validity = all_valid(vector, n);
  auto* child = data_of<duckdb_string_t>(duckdb_list_vector_get_child(vector));
  bool ok = true;
  idx_t offset = 0;
  for (idx_t i = 0; i < n; ++i) {
    const auto& tags = rows[i].tags;
    if (!tags) {
      entries[i] = {offset, 0};
      set_null(validity, i);
      continue;
    }
    entries[i] = {offset, tags->size()};
    // The offset moves on even when a text fails, so it stays in step with the entries and the
    // total.
    for (const std::string& tag : *tags) ok &= put_text(child, offset++, tag);
  }
  duckdb_list_vector_set_size(vector, total);
  return ok;
}

// A MAP is stored as a list of key and value structs, so names and values go into two parallel
// string vectors that share one offset. Rows with 2 and 1 headers give the entries {0, 2} and {2,
// 1}.
bool fill_headers(duckdb_vector vector, std::span<const GameRow> rows) {
  const idx_t n = rows.size();
  idx_t total = 0;
  for (const GameRow& row : rows) total += row.headers ? row.headers->size() : 0;
  duckdb_list_vector_reserve(vector, total);
  auto* entries = data_of<duckdb_list_entry>(vector);
  uint64_t* validity = all_valid(vector, n);
  duckdb_vector pairs = duckdb_list_vector_get_child(vector);
  auto* keys = data_of<duckdb_string_t>(duckdb_struct_vector_get_child(pairs, 0));
  auto* values = data_of<duckdb_string_t>(duckdb_struct_vector_get_child(pairs, 1));
  bool ok = true;
  idx_t offset = 0;
  for (idx_t i = 0; i < n; ++i) {
    const auto& headers = rows[i].headers;
    if (!headers || headers->empty()) {  // an empty pair list is stored as NULL too
      entries[i] = {offset, 0};
      set_null(validity, i);
      continue;
    }
    // Names are neither sorted nor made unique: a repeated name is two entries.
    entries[i] = {offset, headers->size()};
    for (const auto& [name, value] : *headers) {
      ok &= put_text(keys, offset, name);
      ok &= put_text(values, offset, value);
      ++offset;
    }
  }
  duckdb_list_vector_set_size(vector, total);
  return ok;
}

}  // namespace

Status fill_games_chunk(duckdb_data_chunk chunk, std::span<const GameRow> rows) {
  // The assert vanishes in builds with NDEBUG, so the caller has to cut the rows to this size
  // itself.
  assert(rows.size() <= duckdb_vector_size());
  duckdb_data_chunk_reset(chunk);
  const idx_t n = rows.size();
  auto vec = [&](idx_t column) { return duckdb_data_chunk_get_vector(chunk, column); };

  // No validity bits are touched for this column, the minima or the promotion flags: the schema
  // declares them not nullable.
  int32_t* ids = data_of<int32_t>(vec(kGameId));
  for (idx_t i = 0; i < n; ++i) ids[i] = rows[i].game_id;

  bool ok = true;
  ok &= fill_text(vec(kEvent), rows, &GameRow::event);
  ok &= fill_text(vec(kSite), rows, &GameRow::site);
  fill_optional_number<uint32_t>(vec(kDate), rows, &GameRow::date);
  ok &= fill_text(vec(kRound), rows, &GameRow::round);
  ok &= fill_text(vec(kWhite), rows, &GameRow::white);
  ok &= fill_text(vec(kBlack), rows, &GameRow::black);

  {
    duckdb_vector v = vec(kResult);
    uint8_t* data = data_of<uint8_t>(v);
    uint64_t* validity = all_valid(v, n);
    for (idx_t i = 0; i < n; ++i) {
      data[i] = static_cast<uint8_t>(rows[i].result);
      // The enumerator's number is already in the slot at this point; the validity bit hides it
      // from readers.
      if (rows[i].result == GameResult::kAbsent) set_null(validity, i);
    }
  }

  fill_optional_number<uint16_t>(vec(kWhiteElo), rows, &GameRow::white_elo);
  fill_optional_number<uint16_t>(vec(kBlackElo), rows, &GameRow::black_elo);
  ok &= fill_text(vec(kEco), rows, &GameRow::eco);
  ok &= fill_text(vec(kAnnotator), rows, &GameRow::annotator);
  ok &= fill_text(vec(kTimeControl), rows, &GameRow::time_control);
  fill_optional_number<int16_t>(vec(kMoveCount), rows, &GameRow::move_count);
  ok &= fill_tags(vec(kTags), rows);
  fill_move_tree(vec(kMoveTree), rows);
  ok &= fill_text(vec(kStartingFen), rows, &GameRow::starting_fen);

  // The order must match the schema's min_ columns, since the index is added to kMinWp: m = 6
  // writes min_bn to column 23.
  static constexpr uint8_t GameRow::*kMinima[10] = {
      &GameRow::min_wp, &GameRow::min_wn, &GameRow::min_wb, &GameRow::min_wr,
      &GameRow::min_wq, &GameRow::min_bp, &GameRow::min_bn, &GameRow::min_bb,
      &GameRow::min_br, &GameRow::min_bq};
  for (idx_t m = 0; m < 10; ++m) {
    uint8_t* data = data_of<uint8_t>(vec(kMinWp + m));
    for (idx_t i = 0; i < n; ++i) data[i] = rows[i].*kMinima[m];
  }
  bool* promo_w = data_of<bool>(vec(kHasPromoW));
  bool* promo_b = data_of<bool>(vec(kHasPromoB));
  for (idx_t i = 0; i < n; ++i) {
    promo_w[i] = rows[i].has_promo_w;
    promo_b[i] = rows[i].has_promo_b;
  }
  fill_optional_number<int64_t>(vec(kCreatedAt), rows, &GameRow::created_at);
  fill_optional_number<int64_t>(vec(kUpdatedAt), rows, &GameRow::updated_at);
  ok &= fill_headers(vec(kHeaders), rows);

  // The size is set even when a text failed, so the status, not the chunk, tells the caller
  // whether the rows may be appended.
  duckdb_data_chunk_set_size(chunk, n);
  if (!ok) return Status::internal_error("a text is longer than DuckDB can store");
  return Status::ok();
}

}  // namespace tavrik
