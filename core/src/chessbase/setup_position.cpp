/*
 * Converts between placed pieces and a board, with FEN text as the middle step on the way in.
 * setup_fen lays the pieces out on a grid and writes the FEN fields from it, keeping castling and
 * en-passant claims only where the grid supports them. setup_to_board hands that text to the
 * board's parser, which decides whether the position is acceptable. In the other direction,
 * board_piece_list reads a board back into pieces with squares counted file by file.
 */
#include "chessbase/setup_position.h"

#include <array>

namespace tavrik {

namespace {

using Grid = std::array<std::array<char, 8>, 8>;  // [rank][file], 0 = empty

bool is_piece_letter(char c) {
  switch (c) {
    case 'K': case 'Q': case 'R': case 'B': case 'N': case 'P':
    case 'k': case 'q': case 'r': case 'b': case 'n': case 'p':
      return true;
    default:
      return false;
  }
}

// Rook file letters of one side: the short rook first (scanning from the h-file towards the
// king), then the long one (from the a-file).
void append_castling(const Grid& grid, int rank, char king, char rook, bool short_right, bool long_right,
                     char base, std::string& out) {
  int king_file = -1;
  for (int f = 0; f < 8; ++f) {
    if (grid[rank][f] == king) {
      king_file = f;
      break;
    }
  }
  // Without a king on this rank both rights are dropped, since the rook scans need its file as
  // their limit.
  if (king_file < 0) return;
  if (short_right) {
    // Scanning inwards from the edge picks the outermost rook: with the king on e1 and rooks on f1
    // and h1, 'H' is written.
    for (int f = 7; f > king_file; --f) {
      if (grid[rank][f] == rook) {
        out += static_cast<char>(base + f);
        break;
      }
    }
  }
  if (long_right) {
    for (int f = 0; f < king_file; ++f) {
      if (grid[rank][f] == rook) {
        out += static_cast<char>(base + f);
        break;
      }
    }
  }
}

}  // namespace

std::optional<std::string> setup_fen(std::span<const PlacedPiece> pieces, bool black_to_move,
                                     uint8_t castling_flags, std::optional<uint8_t> ep_file,
                                     uint32_t move_number) {
  // The braces zero the grid, and zero is what marks a square as empty below.
  Grid grid{};
  for (const PlacedPiece& p : pieces) {
    if (p.square > 63) return std::nullopt;
    // Square 12 gives rank index 4 and file index 1, which is b5.
    grid[p.square % 8][p.square / 8] = is_piece_letter(p.letter) ? p.letter : '?';
  }

  std::string fen;
  fen.reserve(90);
  for (int rank = 7; rank >= 0; --rank) {
    int run = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = grid[rank][file];
      if (c == 0) {
        ++run;
        continue;
      }
      if (run > 0) fen += static_cast<char>('0' + run);
      run = 0;
      fen += c;
    }
    if (run > 0) fen += static_cast<char>('0' + run);
    if (rank > 0) fen += '/';
  }

  fen += black_to_move ? " b " : " w ";

  const size_t castling_start = fen.size();
  append_castling(grid, 0, 'K', 'R', castling_flags & kSetupWhiteShort, castling_flags & kSetupWhiteLong, 'A', fen);
  append_castling(grid, 7, 'k', 'r', castling_flags & kSetupBlackShort, castling_flags & kSetupBlackLong, 'a', fen);
  // Nothing appended means no right survived, and the FEN field must not be left empty.
  if (fen.size() == castling_start) fen += '-';

  fen += ' ';
  bool ep_written = false;
  if (ep_file && *ep_file < 8) {
    const int f = *ep_file;
    // The pawn must stand where a double step ends and its starting square must be empty. With
    // White to move and file 4, a black pawn on e5 and an empty e7 give "e6"; otherwise the field
    // becomes '-'.
    if (!black_to_move && grid[4][f] == 'p' && grid[6][f] == 0) {
      fen += static_cast<char>('a' + f);
      fen += '6';
      ep_written = true;
    } else if (black_to_move && grid[3][f] == 'P' && grid[1][f] == 0) {
      fen += static_cast<char>('a' + f);
      fen += '3';
      ep_written = true;
    }
  }
  if (!ep_written) fen += '-';

  fen += " 0 ";
  fen += std::to_string(move_number <= 1 ? 1u : move_number);
  return fen;
}

Result<chess::Board> setup_to_board(std::span<const PlacedPiece> pieces, bool black_to_move,
                                    uint8_t castling_flags, std::optional<uint8_t> ep_file,
                                    uint32_t move_number) {
  std::optional<std::string> fen = setup_fen(pieces, black_to_move, castling_flags, ep_file, move_number);
  if (!fen) return Status::input_error("Invalid sqi in setup");
  chess::FenResult parsed = chess::Board::from_fen(*fen, chess::CastlingMode::kStandard);
  // Only a castling error earns a second parse, this time under Chess960 rules; any other error is
  // reported from the first attempt.
  if (parsed.error == chess::FenError::kCastling) {
    parsed = chess::Board::from_fen(*fen, chess::CastlingMode::kChess960);
  }
  if (parsed.error != chess::FenError::kNone || !parsed.board) {
    return Status::input_error("Invalid setup FEN '" + *fen +
                               "': " + chess::fen_error_text(parsed.error));
  }
  return std::move(*parsed.board);
}

std::optional<char> fen_piece_letter(const chess::Board& board, chess::Square square) {
  if (square >= 64) return std::nullopt;
  const chess::Piece p = board.piece_at(square);
  if (p.empty()) return std::nullopt;
  static constexpr char kLetters[] = "PNBRQK";
  // Indexing relies on the piece kinds being numbered from pawn to king in the order of kLetters.
  const char upper = kLetters[p.kind];
  return p.color == chess::kWhite ? upper : static_cast<char>(upper - 'A' + 'a');
}

std::vector<PlacedPiece> board_piece_list(const chess::Board& board) {
  std::vector<PlacedPiece> out;
  out.reserve(32);
  for (chess::Square s = 0; s < 64; ++s) {
    if (const std::optional<char> letter = fen_piece_letter(board, s)) {
      // Swaps file and rank back to the set-up numbering: b1 is 1 on the board and 1 * 8 + 0 = 8
      // here.
      out.push_back(PlacedPiece{static_cast<uint8_t>(chess::file_of(s) * 8 + chess::rank_of(s)), *letter});
    }
  }
  return out;
}

}  // namespace tavrik
