/*
 * Turns a FEN error value into a fixed English sentence for display, held in static storage, so
 * callers must not free it.
 */
#include "chess/board.h"

namespace tavrik::chess {

const char* fen_error_text(FenError e) {
  switch (e) {
    case FenError::kNone: return "";
    case FenError::kBoard: return "The board is invalid.";
    case FenError::kSideToMove: return "The side to move is invalid.";
    case FenError::kCastling: return "The castling rights are invalid.";
    case FenError::kEnPassant: return "The en passant square is invalid.";
    case FenError::kHalfmove: return "The halfmove clock is invalid.";
    case FenError::kFullmove: return "The fullmove number is invalid.";
    case FenError::kMissingField: return "The FEN is missing a field.";
    case FenError::kTooManyFields: return "The FEN has too many fields.";
  }
  // Reached only by a value without a case above; it reads like kNone.
  return "";
}

}  // namespace tavrik::chess
