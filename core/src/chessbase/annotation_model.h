// The annotations of one ChessBase game, shared by the classic and the 2CB readers: each
// reader decodes its annotation record into AnnotationItem values, folds them one by one
// under the annotation key of their move, and finishes the fold into GameAnnotations.
// Per move the model holds a comment, a starting comment, NAGs and comment commands; the
// time control and the clocks before the first move stay on the game.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "chessbase/flat_key_map.h"
#include "notation/pgn_command.h"

namespace tavrik::chessbase {

// Key of a move in the decoded move list; 0 is the start of the game, before any move.
using AnnotationKey = uint32_t;

// The annotations of one move. Created empty the first time an item changes it.
struct MoveAnnotation {
  std::vector<PgnCommand> commands;             // in the order their items were folded
  std::optional<std::string> comment;           // merged texts after the move
  std::optional<std::string> starting_comment;  // merged texts before the move
  std::optional<std::vector<uint8_t>> nags;
};

struct GameAnnotations {
  std::optional<std::string> time_control;  // PGN form, e.g. "40/7200:1800+30"
  std::optional<uint32_t> white_clock;      // seconds, read before the first move
  std::optional<uint32_t> black_clock;
  FlatKeyMap<MoveAnnotation> by_move;
};

// A game embedded in an annotation.
struct GameQuotation {
  std::string white;
  std::string black;
  std::string event;
  std::string site;
  std::optional<uint32_t> date;       // year * 10000 + month * 100 + day
  std::optional<uint8_t> round;
  std::optional<uint16_t> eco;        // packed: (index + 1) * 128 + sub-code
  std::optional<uint16_t> white_elo;
  std::optional<uint16_t> black_elo;
  std::optional<uint8_t> result;      // ChessBase result code
  std::vector<std::string> moves;     // coordinate moves: e2e4, e7e8q
  std::optional<std::string> fen;     // its own start position; absent: the standard one
};

// One decoded annotation. Byte payloads are borrowed from the reader's record and need to
// live only until the item has been folded. Square bytes count from 1 file by file
// (AnnotationSquare); colour bytes are ChessBase's own (2 green, 3 yellow, 4 red, 9 orange,
// 7 blue, 8 cyan).
struct AnnotationItem {
  struct Comment {                      // kind 0
    std::span<const uint8_t> text;      // ChessBase text encoding
    uint8_t language = 0;
    bool before = false;                // the text stands before the move
  };
  struct Symbols { std::span<const uint8_t> bytes; };          // 1: NAG numbers or 0
  struct ColouredSquares { std::span<const uint8_t> bytes; };  // 2: (colour, square) pairs
  struct ColouredArrows { std::span<const uint8_t> bytes; };   // 3: (colour, from, to)
  struct Evaluation {                                          // 4
    int16_t value = 0;
    uint16_t value_kind = 0;  // 0 centipawns, 1 mate in moves
    int16_t depth = 0;
  };
  struct MoveTime { uint8_t hours = 0, minutes = 0, seconds = 0; };  // 5
  struct ClockReading {                                              // 6
    uint32_t hundredths = 0;
    bool white = false;
  };
  struct PawnStructure {};                           // 7
  struct PiecePath { uint8_t square = 0; };          // 8: annotation square byte
  struct CriticalPhase { uint8_t phase = 0; };       // 9: 1 opening, 2 middlegame, 3 endgame
  struct WebLink {                                   // 10: texts already decoded
    std::string url;
    std::string label;
  };
  struct Medals { uint32_t bits = 0; };              // 11
  struct TimeControlPeriod {
    uint32_t base_hundredths = 0;
    uint32_t increment_hundredths = 0;
    uint16_t moves = 0;
  };
  struct TimeControl {                               // 12
    std::array<TimeControlPeriod, 3> periods{};
    uint8_t count = 0;                               // periods in use, at most 3
  };
  using Quotation = GameQuotation;                   // 13

  // Alternatives in kind order: value.index() is the kind number.
  using Value = std::variant<Comment, Symbols, ColouredSquares, ColouredArrows, Evaluation,
                             MoveTime, ClockReading, PawnStructure, PiecePath, CriticalPhase,
                             WebLink, Medals, TimeControl, Quotation>;
  Value value;
};

// The working state while one game's annotation record is read.
struct AnnotationFold {
  struct Text {
    AnnotationKey key = 0;
    std::pair<uint8_t, std::string> version;  // (language byte, text)
  };
  GameAnnotations game;
  std::vector<Text> after_texts;   // in folding order
  std::vector<Text> before_texts;
};

// Folds one item into the fold; an item with nothing usable changes nothing.
void fold_annotation_item(AnnotationFold& fold, AnnotationKey key, const AnnotationItem& item);

// Merges the collected texts into their moves. Nothing when the record gave nothing.
std::optional<GameAnnotations> finish_annotations(AnnotationFold fold);

// One text from the language versions found at one place: a single version as it is,
// several as "[%lang en] ... [%lang all] ..." in language order.
std::optional<std::string> merge_language_texts(
    std::span<const std::pair<uint8_t, std::string>> versions);

// Medal names by bit number.
inline constexpr std::array<const char*, 16> kMedalNames = {
    "best",   "decisive", "model",     "novelty",  "pawns",   "strategy",
    "tactics", "attack",  "defense",   "sacrifice", "material", "pieces",
    "endgame", "tactical-blunder", "strategical-blunder", "user"};

}  // namespace tavrik::chessbase
