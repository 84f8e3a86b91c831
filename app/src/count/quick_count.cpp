/*
 * Picks a counting rule from the path's ending and answers from the file size, a header or an
 * archive's member table. The ending is checked before the file is opened, so a path with another
 * ending costs no file access here. The input is then opened before a rule is applied, which gives
 * the file size reported with the count and the message if opening fails. NoQuickCount leaves the
 * counting to the caller, while a CountFailure carries the error to report.
 */
#include "count/quick_count.h"

#include <string_view>

#include "archive/cbv_table.h"
#include "archive/twocbv_header.h"
#include "io/file.h"

namespace tavrik {

using archive::CbvTable;
using archive::CbvTableRecord;
using archive::CbvTableStatus;
using archive::TwoCbIndexHeader;
using archive::cbv_table_record;
using archive::read_2cbv_index_header;
using archive::read_cbv_table;
using archive::twocb_record_count;

namespace {

constexpr uint64_t kSi5EntrySize = 56;
constexpr uint64_t kSi4HeaderSize = 182;
constexpr uint64_t kSi4EntrySize = 47;
constexpr uint64_t kCbhRecordSize = 46;

using Outcome = std::variant<NoQuickCount, QuickCount, CountFailure>;

// Records of 46 bytes whose first is a header, not a game.
uint64_t cbh_games(uint64_t bytes) {
  // Only whole records count: 100 bytes hold 2 records, so 1 game. Under 46 bytes there is no
  // header record to subtract, and the answer is 0.
  const uint64_t records = bytes / kCbhRecordSize;
  return records == 0 ? 0 : records - 1;
}

// The 2CB record count includes the header record.
uint64_t twocb_games(const TwoCbIndexHeader& header) {
  const uint32_t records = twocb_record_count(header);
  // Without the zero check, 0 - 1 would wrap to 4294967295 in 32 bits.
  return records == 0 ? 0 : records - 1;
}

bool ends_with_lower(std::string name, std::string_view suffix) {
  // Folds ASCII letters only, in the function's own copy of the name; the suffix must already be
  // lower case.
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string_view(name).ends_with(suffix);
}

Outcome count_2cbh(const std::string& path, const CountInput& in) {
  TwoCbIndexHeader header{};
  const io::SysResult<size_t> got = io::read_all(in.fd(), header);
  if (!got.ok()) return read_failure(path, got.error);
  // A file shorter than the header is not a failure: the caller may still count it another way.
  if (got.value < header.size()) return NoQuickCount{};
  return QuickCount{twocb_games(header), in.size()};
}

// The unpacked size of the first member named *.cbh decides; records too short to hold
// that size are passed over.
Outcome count_cbv(const std::string& path, const CountInput& in) {
  const CbvTable table = read_cbv_table(in.fd());
  if (table.status == CbvTableStatus::kReadError) return read_failure(path, table.error);
  // A table that is not kOk for a reason other than a read error answers 0 games.
  if (table.status != CbvTableStatus::kOk) return QuickCount{0, in.size()};
  for (size_t i = 0; i < table.header.entry_count; ++i) {
    const CbvTableRecord record = cbv_table_record(table, i);
    if (!record.unpacked_size) continue;
    if (ends_with_lower(record.name, ".cbh")) return QuickCount{cbh_games(*record.unpacked_size), in.size()};
  }
  return QuickCount{0, in.size()};
}

}  // namespace

std::variant<NoQuickCount, QuickCount, CountFailure> quick_count(const std::string& path) {
  if (path.size() < 4) return NoQuickCount{};
  const std::string_view p(path);
  enum class Kind { kSi5, kSi4, kCbh, kTwoCbh, kTwoCbv, kCbv };
  Kind kind;
  // The order of these tests does not matter: "x.2cbh" ends in "2cbh", so it does not match
  // ".cbh".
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
      return QuickCount{size / kSi5EntrySize, size};
    case Kind::kSi4:
      // Below 182 bytes the unsigned subtraction would wrap, hence the check; 276 bytes give (276
      // - 182) / 47 = 2 games.
      return QuickCount{size < kSi4HeaderSize ? 0 : (size - kSi4HeaderSize) / kSi4EntrySize, size};
    case Kind::kCbh:
      return QuickCount{cbh_games(size), size};
    case Kind::kTwoCbh:
      return count_2cbh(path, in);
    case Kind::kTwoCbv: {
      const auto header = read_2cbv_index_header(path);
      if (!header) return NoQuickCount{};
      return QuickCount{twocb_games(*header), size};
    }
    case Kind::kCbv:
      return count_cbv(path, in);
  }
  return NoQuickCount{};
}

}  // namespace tavrik
