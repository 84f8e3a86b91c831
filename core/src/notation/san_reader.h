// Reading one SAN move token (as it stands in PGN movetext) into a legal board move.
//
// Lenient on purpose: digits for castling letters, lower-case or "="-less promotions, a
// missing or superfluous capture sign, "-" between origin and destination, a redundant
// pawn letter, long algebraic / coordinate forms and castling written as a king move.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "chess/board.h"

namespace tavrik {

// What a token asks for once its text has been taken apart.
struct SanQuery {
  chess::PieceKind kind = chess::kNoKind;   // kNoKind: any piece (coordinate form)
  chess::Square to = chess::kNoSquare;
  chess::PieceKind promo = chess::kNoKind;  // kNoKind: the move must not promote
  uint8_t file_hint = chess::kNoFile;       // origin file 0..7, or kNoFile
  uint8_t rank_hint = 8;                    // origin rank 0..7, or 8 for none
};

// Whether a legal move of a piece of `kind` is what the query asks for. The capture sign
// of the token plays no part.
bool match_san_candidate(const SanQuery& query, chess::PieceKind kind, chess::Move move);

// The castling move (king onto its rook) of the side to move on that wing, when it has the
// right and the move is legal.
std::optional<chess::Move> san_castle_move(const chess::Board& board, chess::Wing wing);
// The same for a caller that already holds board.checkers().
std::optional<chess::Move> san_castle_move(const chess::Board& board, chess::Wing wing,
                                           chess::Bitboard checkers);

// The legal move the token names, or nothing. The token comes without move number, glyphs
// and en-passant marks. An ambiguous token resolves to the first candidate in the move
// generator's group order (unpinned pieces before pinned, then ascending origin).
std::optional<chess::Move> san_to_move(const chess::Board& board, std::string_view token);
// The same for a caller that already holds board.checkers() (a reader replaying a game).
std::optional<chess::Move> san_to_move(const chess::Board& board, std::string_view token,
                                       chess::Bitboard checkers);

}  // namespace tavrik
