/*
 * Chooses a kind of index or archive from the path's ending, opens the input, and derives the
 * number of games from its size, its leading header or its table of members. A path with no
 * handled ending returns before the file is touched. A failed open or read becomes a CountFailure,
 * a 2CB header that is too short or unreadable becomes NoQuickCount, and each count goes back with
 * the size the opened input gives.
 */
#include "count/quick_count.h"

#include <string_view>

#include "archive/cbv_table.h"
#include "archive/twocbv_header.h"
#include "chessbase/classic/cbh_record.h"
#include "chessbase/twocb/index_file.h"
#include "io/file.h"
#include "scid/scid4_index.h"
#include "scid/scid5_index.h"

namespace tavrik {

using archive::CbvTable;
using archive::CbvTableRecord;
using archive::CbvTableStatus;
using archive::cbv_table_record;
using archive::read_2cbv_index_header;
using archive::read_cbv_table;
using chessbase::cbh_game_count;
using chessbase::IndexHead;
using chessbase::twocb_stated_game_count;

namespace {

using Outcome = std::variant<NoQuickCount, QuickCount, CountFailure>;

// Takes the name by value because it is folded in place. Only ASCII capitals change, and the
// suffix must already be lower case: "GAMES.CBH" matches ".cbh".
bool ends_with_lower(std::string name, std::string_view suffix) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string_view(name).ends_with(suffix);
}

Outcome count_2cbh(const std::string& path, const CountInput& in) {
  IndexHead header{};
  const io::SysResult<size_t> got = io::read_all(in.fd(), header);
  if (!got.ok()) return read_failure(path, got.error);
  // A file shorter than the header fills only part of the array, so no count is taken from it.
  if (got.value < header.size()) return NoQuickCount{};
  return QuickCount{twocb_stated_game_count(header), in.size()};
}

// The unpacked size of the first member named *.cbh decides; records too short to hold
// that size are passed over.
Outcome count_cbv(const std::string& path, const CountInput& in) {
  const CbvTable table = read_cbv_table(in.fd());
  if (table.status == CbvTableStatus::kReadError) return read_failure(path, table.error);
  if (table.status != CbvTableStatus::kOk) return QuickCount{0, in.size()};
  for (size_t i = 0; i < table.header.entry_count; ++i) {
    const CbvTableRecord record = cbv_table_record(table, i);
    if (!record.unpacked_size) continue;
    if (ends_with_lower(record.name, ".cbh")) return QuickCount{cbh_game_count(*record.unpacked_size), in.size()};
  }
  return QuickCount{0, in.size()};
}

}  // namespace

std::variant<NoQuickCount, QuickCount, CountFailure> quick_count(const std::string& path) {
  if (path.size() < 4) return NoQuickCount{};
  const std::string_view p(path);
  enum class Kind { kSi5, kSi4, kCbh, kTwoCbh, kTwoCbv, kCbv };
  Kind kind;
  // These tests may stand in any order: "a.2cbh" has no dot directly before "cbh", so it does not
  // match ".cbh".
  if (p.ends_with(".si5")) {
    kind = Kind::kSi5;
  } else if (p.ends_with(".si4")) {
    kind = Kind::kSi4;
  } else if (p.ends_with(".cbh")) {
    kind = Kind::kCbh;
  } else if (p.ends_with(".2cbh")) {
    kind = Kind::kTwoCbh;
  } else if (p.ends_with(".2cbv")) {
    kind = Kind::kTwoCbv;
  } else if (p.ends_with(".cbv")) {
    kind = Kind::kCbv;
  } else {
    return NoQuickCount{};
  }
  auto opened = open_count_input(path);
  if (auto* failure = std::get_if<CountFailure>(&opened)) return std::move(*failure);
  const CountInput& in = std::get<CountInput>(opened);
  const uint64_t size = in.size();
  switch (kind) {
    case Kind::kSi5:
      return QuickCount{si5_entry_count(size), size};
    case Kind::kSi4:
      return QuickCount{si4_entry_count(size), size};
    case Kind::kCbh:
      return QuickCount{cbh_game_count(size), size};
    case Kind::kTwoCbh:
      return count_2cbh(path, in);
    case Kind::kTwoCbv: {
      // This reads through the path, not through the input opened above. That earlier open still
      // matters: it supplies the size and turns an input that cannot be opened into a
      // CountFailure.
      const auto header = read_2cbv_index_header(path);
      if (!header) return NoQuickCount{};
      return QuickCount{twocb_stated_game_count(*header), size};
    }
    case Kind::kCbv:
      return count_cbv(path, in);
  }
  return NoQuickCount{};
}

}  // namespace tavrik
