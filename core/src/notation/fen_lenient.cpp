#include "notation/fen_lenient.h"

#include <array>
#include <vector>

#include "text/white_space.h"

namespace tavrik {

using chess::Board;
using chess::Color;
using chess::FenError;
using chess::FenResult;

namespace {

using Fields = std::vector<std::string_view>;

Fields split_fields(std::string_view s) {
  Fields f;
  size_t i = 0;
  while (i < s.size()) {
    size_t ws;
    while (i < s.size() && (ws = white_space_len(s, i)) != 0) i += ws;
    if (i >= s.size()) break;
    const size_t start = i;
    while (i < s.size() && white_space_len(s, i) == 0) ++i;
    f.push_back(s.substr(start, i - start));
  }
  return f;
}

// The fields joined by single spaces, the castling field (third) replaced when asked.
std::string join_fields(const Fields& f, const std::string_view* castling) {
  std::string out;
  for (size_t k = 0; k < f.size(); ++k) {
    if (k) out.push_back(' ');
    out += (k == 2 && castling) ? *castling : f[k];
  }
  return out;
}

// Standard castling notation first, Shredder when the castling field is at fault there.
struct Tried {
  FenResult result;
  bool castling_fault = false;  // the standard reading refused the castling field
};

Tried try_fen(std::string_view text) {
  Tried t{Board::from_fen(text, chess::CastlingMode::kStandard)};
  if (t.result.error == FenError::kCastling) {
    t.castling_fault = true;
    t.result = Board::from_fen(text, chess::CastlingMode::kChess960);
  }
  return t;
}

// Splits a castling field into its characters (UTF-8 sequences); at most four.
size_t split_chars(std::string_view field, std::array<std::string_view, 4>& out) {
  size_t n = 0;
  size_t i = 0;
  while (i < field.size() && n < out.size()) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    size_t len = 1;
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    while (len > 1 && i + len > field.size()) --len;
    out[n++] = field.substr(i, len);
    i += len;
  }
  return n;
}

// A side whose pawns and back rank stand as in a start position may name its castling
// rooks with K/Q although they are not on the corner files; gives the Shredder letter.
char map_castling_letter(const Board& board, char letter) {
  Color side;
  bool king_side;
  switch (letter) {
    case 'K': side = chess::kWhite; king_side = true; break;
    case 'Q': side = chess::kWhite; king_side = false; break;
    case 'k': side = chess::kBlack; king_side = true; break;
    case 'q': side = chess::kBlack; king_side = false; break;
    default: return 0;
  }
  const chess::Bitboard second = side == chess::kWhite ? 0x000000000000FF00ULL
                                                       : 0x00FF000000000000ULL;
  const chess::Bitboard back = side == chess::kWhite ? 0x00000000000000FFULL
                                                     : 0xFF00000000000000ULL;
  if (board.pieces(side, chess::kPawn) != second) return 0;
  if ((board.pieces(side) & back) != back) return 0;
  const int king_file = chess::file_of(board.king_square(side));
  const chess::Bitboard rooks = board.pieces(side, chess::kRook) & back;
  int chosen = -1;
  for (int file = 0; file < 8; ++file) {
    if (!(rooks & (back & (chess::Bitboard{0x0101010101010101} << file)))) continue;
    if (king_side && file > king_file) chosen = file;                        // furthest h-wards
    if (!king_side && file < king_file && chosen < 0) chosen = file;         // furthest a-wards
  }
  if (chosen < 0) return 0;
  return static_cast<char>((side == chess::kWhite ? 'A' : 'a') + chosen);
}

}  // namespace

std::string keep_flagged_chars(std::span<const std::string_view> chars, uint32_t mask) {
  std::string out;
  for (size_t i = 0; i < chars.size() && i < 32; ++i) {
    if (mask & (uint32_t{1} << i)) out += chars[i];
  }
  return out;
}

std::optional<LenientFen> parse_fen_lenient(std::string_view fen) {
  Fields fields = split_fields(fen);
  // Puzzle and study collections often leave out the two clocks.
  if (fields.size() == 4) {
    fields.push_back("0");
    fields.push_back("1");
  }
  std::string text = join_fields(fields, nullptr);
  const Tried first = try_fen(text);
  if (first.result.board) return LenientFen{std::move(text), *first.result.board};

  // Only a castling fault can be mended by changing the castling field; any other fault
  // survives every repair, so those readings are not spent.
  if (!first.castling_fault) return std::nullopt;
  if (fields.size() < 3) return std::nullopt;
  const std::string_view castling = fields[2];
  if (castling == "-" || castling.size() > 4) return std::nullopt;

  std::array<std::string_view, 4> letters{};
  const size_t n = split_chars(castling, letters);

  const std::string_view none = "-";
  std::array<char, 4> mapped_bytes{};
  std::array<std::string_view, 4> mapped = letters;
  const FenResult bare = try_fen(join_fields(fields, &none)).result;
  if (bare.board) {
    for (size_t i = 0; i < n; ++i) {
      if (letters[i].size() != 1) continue;
      const char m = map_castling_letter(*bare.board, letters[i][0]);
      if (m) {
        mapped_bytes[i] = m;
        mapped[i] = std::string_view(&mapped_bytes[i], 1);
      }
    }
  }

  std::optional<LenientFen> best;
  int best_size = -1;
  const std::span<const std::string_view> plain(letters.data(), n);
  const std::span<const std::string_view> shredder(mapped.data(), n);
  for (uint32_t mask = 0; mask < (uint32_t{1} << n); ++mask) {
    const int size = __builtin_popcount(mask);
    if (best && size <= best_size) continue;
    const std::string tried_field = keep_flagged_chars(shredder, mask);
    const std::string_view tried = tried_field.empty() ? none : std::string_view(tried_field);
    const FenResult r = try_fen(join_fields(fields, &tried)).result;
    if (!r.board) continue;
    const std::string kept_field = keep_flagged_chars(plain, mask);
    const std::string_view kept = kept_field.empty() ? none : std::string_view(kept_field);
    best = LenientFen{join_fields(fields, &kept), *r.board};
    best_size = size;
  }
  return best;
}

}  // namespace tavrik
