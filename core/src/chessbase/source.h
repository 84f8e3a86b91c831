// An opened ChessBase database of either generation, as the import loop and the game
// converter see it: ChessbaseSource for the records, ChessbaseNames for the name files.
// The classic and the 2CB reader each implement both; every result is a plain owned value
// of the types below, so the loop never learns which generation it reads.
//
// Failures: only decode_game and text_record can fail. They return a Result whose failed
// status carries the error text as its message (code input_error for damaged data;
// internal_error for a record number at or beyond game_count, which no caller asks for).
// A decode_game error text that begins with "Guiding text" means the record's data is a
// text rather than a game. Everything else yields a value: damage in annotations gives no
// annotations, an unreadable name entry gives no text or a value with every field absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/record_limit.h"
#include "base/status.h"
#include "chess/board.h"
#include "chess/types.h"
#include "chessbase/annotation_model.h"
#include "chessbase/decode_scratch.h"
#include "chessbase/squares.h"

namespace tavrik::chessbase {

enum class CbRecordKind : uint8_t {
  game = 0,
  text = 1,   // a guiding text
  empty = 2,  // an empty or deleted index slot, skipped without a message
};

// The index entry of one record. Every field is filled for every kind; for a text only
// kind, data_offset and tournament carry meaning.
struct CbGameHeader {
  CbRecordKind kind = CbRecordKind::empty;
  uint64_t data_offset = 0;  // of the game or text data in the game-data file
  uint32_t white = 0;        // player numbers
  uint32_t black = 0;
  uint32_t tournament = 0;
  std::optional<uint32_t> annotator;
  std::optional<uint32_t> source;
  std::optional<uint32_t> white_team;
  std::optional<uint32_t> black_team;
  std::optional<uint32_t> date;  // year * 10000 + month * 100 + day; month or day 0: unknown
  uint16_t white_elo = 0;        // 0: none
  uint16_t black_elo = 0;
  uint16_t eco = 0;              // (index + 1) * 128 + sub-code, index 0..499 for A00..E99; 0: none
  uint16_t medals = 0;           // bit k: the k-th name of kMedalNames
  uint8_t result = 3;            // 0 black won, 1 draw, 2 white won, 3 none; 4, 5, 6 read as 2, 1, 0
  uint8_t round = 0;             // 0: none
  uint8_t subround = 0;
  uint8_t recorded_moves = 0;    // 0 and 255: unknown
  std::optional<uint64_t> game_id;
  std::optional<int64_t> created_at;  // microseconds since 1970-01-01 00:00 UTC
  std::optional<int64_t> updated_at;
};

enum class DecodedMoveTag : uint8_t {
  move = 0,
  null_move = 1,
  begin_variation = 2,
  end_variation = 3,
};

// One item of a decoded move list. Castling is the king moving onto its own rook.
struct DecodedMove {
  DecodedMoveTag tag = DecodedMoveTag::move;
  BoardSquare from;                           // meaningful for tag move only
  BoardSquare to;
  chess::PieceKind promotion = chess::kNoKind;  // kKnight..kQueen, or kNoKind
  AnnotationKey annotation_key = 0;           // key of this move in GameAnnotations

  bool is_ply() const { return tag == DecodedMoveTag::move || tag == DecodedMoveTag::null_move; }
  chess::Move board_move() const { return chess::Move{from.value, to.value, promotion}; }
};
static_assert(sizeof(DecodedMove) == 8);

enum class DecodeIssueKind : uint8_t {
  unknown_opcode = 0,
  piece_not_on_board = 1,
  trailing_bytes = 2,
  unknown_word = 3,
  illegal_move = 4,
};

// The issue class a kind is reported under.
constexpr const char* decode_issue_kind_name(DecodeIssueKind kind) {
  switch (kind) {
    case DecodeIssueKind::unknown_opcode: return "unknown_opcode";
    case DecodeIssueKind::piece_not_on_board: return "piece_not_on_board";
    case DecodeIssueKind::trailing_bytes: return "trailing_bytes";
    case DecodeIssueKind::unknown_word: return "unknown_word";
    case DecodeIssueKind::illegal_move: return "illegal_move";
  }
  return "unknown_opcode";
}

// Damage found while decoding; the game is still imported.
struct DecodeIssue {
  uint32_t value = 0;     // the offending opcode or word, or the bytes left over
  uint32_t plies = 0;     // plies decoded before the damage
  uint32_t position = 0;  // byte position of the damage in the move data
  DecodeIssueKind kind = DecodeIssueKind::unknown_opcode;
};
static_assert(sizeof(DecodeIssue) == 16);

// The moves of one game in the order they drive GameBuilder: the main line; after a move,
// each alternative to it as begin, its moves (with their own variations), end; then the
// line goes on. Begin and end always pair.
struct DecodedGame {
  std::vector<DecodedMove> moves;
  std::vector<DecodeIssue> issues;
  chess::Board start = chess::Board::startpos();
};

struct TextTitle {
  uint32_t language = 0;
  std::string title;
};

// One language version of a guiding text.
struct TextVersion {
  std::string text;            // an HTML document, or the plain text (paragraphs split by CR)
  std::vector<uint8_t> rich;   // rich-text characters (Windows-1252); empty for HTML
  std::vector<uint8_t> styles; // the style blob that goes with rich; empty for HTML
  uint8_t language = 0;        // 0 en, 1 de, 2 fr, 3 es, 4 it, 5 nl, 6 pt; others unnamed
};

struct TextRecord {
  std::vector<TextTitle> titles;  // preferred first; empty: untitled
  std::vector<TextVersion> versions;
  bool html = false;              // versions are HTML documents, not rich text
};

// Packed dates here are year * 512 + month * 32 + day; below 512 means no year.
struct TournamentInfo {
  std::optional<std::string> title;  // event
  std::optional<std::string> place;  // site
  std::optional<uint32_t> date;
  std::optional<uint8_t> kind;  // bits 0-4 type 1..8, bit 5 blitz, 6 rapid, 7 correspondence
  bool team_event = false;
  std::optional<uint8_t> rounds;
  std::optional<uint8_t> country;  // index into the country-code table
  std::optional<uint8_t> category;
};

struct SourceInfo {
  std::optional<std::string> title;
  std::optional<std::string> name;
  std::optional<uint32_t> date;          // packed as in TournamentInfo
  std::optional<uint32_t> version_date;
  std::optional<uint8_t> version;
  std::optional<uint8_t> quality;
};

struct TeamInfo {
  std::optional<std::string> name;
  std::optional<uint8_t> country;
};

// The name files. An unknown, out-of-range or unreadable number gives no text, or a value
// with every field absent.
class ChessbaseNames {
 public:
  virtual ~ChessbaseNames() = default;
  // "Last, First", or the last name alone without a first name.
  virtual std::optional<std::string> player(uint32_t n) const = 0;
  virtual std::optional<std::string> annotator(uint32_t n) const = 0;
  virtual TournamentInfo tournament(uint32_t n) const = 0;
  virtual SourceInfo source(uint32_t n) const = 0;
  virtual TeamInfo team(uint32_t n) const = 0;
};

// The records of an opened database, numbered from 0. The source borrows the mapped files
// (which outlive it) and never changes: the same record read twice gives the same result.
// Its operations only read the mapped files: the import converts records on several threads
// at once.
class ChessbaseSource {
 public:
  virtual ~ChessbaseSource() = default;
  // 0 for an index too short to hold a record.
  virtual uint64_t game_count() const = 0;
  // For i below game_count().
  virtual CbGameHeader game_header(uint64_t i) const = 0;
  // For records of kind game; `scratch` is the calling thread's.
  virtual Result<DecodedGame> decode_game(uint64_t i, GameDecodeScratch& scratch) const = 0;
  // Absent without annotations, without an annotation file, or for an unreadable record.
  virtual std::optional<GameAnnotations> game_annotations(uint64_t i) const = 0;
  // The same, adding the warning line of a damaged record (without line feed; the items
  // before the damage are kept) to `warnings`. Only 2CB annotations have such a line.
  virtual std::optional<GameAnnotations> read_game_annotations(
      uint64_t i, std::vector<std::string>& /*warnings*/) const {
    return game_annotations(i);
  }
  // For records of kind text.
  virtual Result<TextRecord> text_record(uint64_t i) const = 0;
  // Lent for as long as the source lives.
  virtual const ChessbaseNames& names() const = 0;
};

// The decode error of a record nesting variations deeper than kMaxVariationDepth.
inline constexpr const char* kNestingTooDeep = "Variation nesting too deep";

// The offset as an Issue records it: values of 0xFFFFFFFF and above become 0xFFFFFFFF.
constexpr uint32_t saturated_offset(uint64_t offset) {
  return offset >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
}

}  // namespace tavrik::chessbase
