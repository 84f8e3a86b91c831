/*
 * Writes the bracketed tag lines that open a game, in a fixed order, and holds the text rules for
 * the dates, results and FEN strings in them. write_tag_section passes each value through
 * write_tag_pair, which does the escaping. It also keeps a list of the names it has used, so that
 * the stored header pairs add only names not on it.
 */
#include "pgn_writer/tag_section.h"

#include <array>
#include <charconv>
#include <vector>

#include "notation/pgn_command.h"
#include "pgn_writer/unicode_space.h"

namespace tavrik {
namespace {

constexpr bool breaks_tag_name(char c) {
  // A plain char may be signed; without the cast the bytes of non-ASCII UTF-8 letters could be
  // negative, count as control characters and turn into '_'.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F || c == ' ' || c == '"' || c == ']';
}

void append_number(std::string& out, uint64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// Pads but never cuts: 5 with width 2 gives "05", while 12345 with width 4 stays "12345".
void append_padded(std::string& out, uint32_t value, int width) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  for (int n = static_cast<int>(r.ptr - buf); n < width; ++n) out.push_back('0');
  out.append(buf, r.ptr);
}

// Decodes UTF-8 (valid as stored by DuckDB); a stray byte counts as one character.
void append_code_points(std::string_view text, std::u32string& out) {
  for (size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length; if the sequence would run past the end, the byte counts as
    // one character. For the bytes C3 A9 the length is 2, the mask 0x1F leaves 3, and shifting
    // that and adding 0x29 gives 0xE9.
    size_t need = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    if (i + need > text.size()) need = 1;
    char32_t c = need == 1 ? b0 : b0 & (0x7F >> need);
    for (size_t k = 1; k < need; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += need;
  }
}

std::vector<std::string_view> split_ascii_space(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_space(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_ascii_space(text[i])) ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

}  // namespace

void write_tag_pair(std::string& out, std::string_view name, std::string_view value,
                    std::string& scratch) {
  out.push_back('[');
  for (char c : name) out.push_back(breaks_tag_name(c) ? '_' : c);
  out.append(" \"");
  for (char c : blank_control_chars(value, scratch)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.append("\"]\n");
}

std::u32string expand_fen_digits(std::string_view rank) {
  std::u32string code_points;
  append_code_points(rank, code_points);
  std::u32string out;
  for (char32_t c : code_points) {
    // "4k3" becomes four spaces, k and three spaces, so in a full rank the index of an entry is
    // its file.
    if (c >= U'0' && c <= U'9') {
      out.append(static_cast<size_t>(c - U'0'), U' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool is_chess960_fen(std::string_view fen) {
  const auto fields = split_ascii_space(fen);
  if (fields.size() < 3 || fields[2] == "-") return false;
  std::vector<std::string_view> ranks;
  for (size_t start = 0;;) {
    const size_t slash = fields[0].find('/', start);
    ranks.push_back(fields[0].substr(start, slash == std::string_view::npos ? fields[0].npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (ranks.size() != 8) return false;
  const std::u32string rank8 = expand_fen_digits(ranks.front());
  const std::u32string rank1 = expand_fen_digits(ranks.back());
  // Both lengths must be 8 before the loop below indexes them: 0 is the a-file, 4 the e-file, 7
  // the h-file.
  if (rank8.size() != 8 || rank1.size() != 8) return false;
  std::u32string castling;
  append_code_points(fields[2], castling);
  for (char32_t c : castling) {
    bool standard;
    // With first rank "RK2R3" the right K is not standard, as index 4 holds a rook and not the
    // king. A letter outside these four, such as the file letters some FENs use for castling
    // rights, is non-standard at once.
    switch (c) {
      case U'K': standard = rank1[4] == U'K' && rank1[7] == U'R'; break;
      case U'Q': standard = rank1[4] == U'K' && rank1[0] == U'R'; break;
      case U'k': standard = rank8[4] == U'k' && rank8[7] == U'r'; break;
      case U'q': standard = rank8[4] == U'k' && rank8[0] == U'r'; break;
      default: standard = false; break;
    }
    if (!standard) return true;
  }
  return false;
}

std::string pgn_date_text(std::optional<uint32_t> date) {
  const uint32_t d = date.value_or(0);
  std::string out;
  if (d >= 10000) {
    append_padded(out, d / 10000, 4);
  } else {
    out.append("????");
  }
  out.push_back('.');
  if (const uint32_t month = (d / 100) % 100; month != 0) {
    append_padded(out, month, 2);
  } else {
    out.append("??");
  }
  out.push_back('.');
  if (const uint32_t day = d % 100; day != 0) {
    append_padded(out, day, 2);
  } else {
    out.append("??");
  }
  return out;
}

std::string_view result_text(GameResult result) {
  switch (result) {
    case GameResult::kWhiteWins:
    case GameResult::kWhiteMates: return "1-0";
    case GameResult::kBlackWins:
    case GameResult::kBlackMates: return "0-1";
    case GameResult::kDraw:
    case GameResult::kStalemate: return "1/2-1/2";
    default: return "*";
  }
}

void write_tag_section(const ExportGame& game, std::string& out, std::string& scratch) {
  // Names already written; header pairs with one of these names are left out.
  std::array<std::string_view, 16> written{"Event", "Site", "Date", "Round", "White", "Black", "Result", "Tags"};
  // Counts the eight names preset above. At most eight optional tags follow, which fills the array
  // exactly, so one more tag needs a larger array. "Tags" is listed though no such tag is written
  // here, which keeps a header pair of that name out.
  size_t n_written = 8;
  auto field = [&](std::string_view name, const std::optional<std::string>& value) {
    write_tag_pair(out, name, value ? std::string_view(*value) : std::string_view("?"), scratch);
  };
  auto optional_tag = [&](std::string_view name, std::string_view value) {
    write_tag_pair(out, name, value, scratch);
    // Listed only once its tag is written, so a header pair named "ECO" still comes out when the
    // game has no eco value.
    written[n_written++] = name;
  };

  field("Event", game.event);
  field("Site", game.site);
  write_tag_pair(out, "Date", pgn_date_text(game.date), scratch);
  field("Round", game.round);
  field("White", game.white);
  field("Black", game.black);
  write_tag_pair(out, "Result", result_text(game.result), scratch);
  if (game.starting_fen) {
    optional_tag("SetUp", "1");
    optional_tag("FEN", *game.starting_fen);
    if (is_chess960_fen(*game.starting_fen)) optional_tag("Variant", "Chess960");
  }
  if (game.eco) optional_tag("ECO", *game.eco);
  std::string number;
  if (game.white_elo) {
    append_number(number, *game.white_elo);
    optional_tag("WhiteElo", number);
  }
  if (game.black_elo) {
    // Without this, a black rating of 2700 after a white one of 2800 would read "28002700".
    number.clear();
    append_number(number, *game.black_elo);
    optional_tag("BlackElo", number);
  }
  if (game.annotator) optional_tag("Annotator", *game.annotator);
  if (game.time_control) optional_tag("TimeControl", *game.time_control);
  if (!game.headers) return;
  for (const auto& [name, value] : *game.headers) {
    bool taken = false;
    // Names must match exactly, letter case included.
    for (size_t i = 0; i < n_written && !taken; ++i) taken = written[i] == name;
    if (!taken) write_tag_pair(out, name, value, scratch);
  }
}

}  // namespace tavrik
