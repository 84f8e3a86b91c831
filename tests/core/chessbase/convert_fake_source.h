// A ChessbaseSource held in memory, for the converter's tests: records given as headers,
// decoded move lists (or an error text) and annotations, names as plain maps.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "chessbase/source.h"

namespace tavrik::chessbase::convert_test {

// Number-to-name tables that a test fills directly. A number without an entry gives nullopt for
// players and annotators, and a default-constructed info for tournaments, sources and teams, so
// tests can refer to names that do not exist.
class FakeNames final : public ChessbaseNames {
 public:
  std::map<uint32_t, std::string> players, annotators;
  std::map<uint32_t, TournamentInfo> tournaments;
  std::map<uint32_t, SourceInfo> sources;
  std::map<uint32_t, TeamInfo> teams;

  std::optional<std::string> player(uint32_t n) const override { return find(players, n); }
  std::optional<std::string> annotator(uint32_t n) const override { return find(annotators, n); }
  TournamentInfo tournament(uint32_t n) const override { return find(tournaments, n).value_or(TournamentInfo{}); }
  SourceInfo source(uint32_t n) const override { return find(sources, n).value_or(SourceInfo{}); }
  TeamInfo team(uint32_t n) const override { return find(teams, n).value_or(TeamInfo{}); }

 private:
  // Returns a copy of the entry. It looks up with find rather than operator[], which works on a
  // const map and adds no empty entry for an unknown number.
  template <typename T>
  static std::optional<T> find(const std::map<uint32_t, T>& m, uint32_t n) {
    const auto it = m.find(n);
    if (it == m.end()) return std::nullopt;
    return it->second;
  }
};

// One record of FakeSource. The optional members are independent: error hides game in decode_game,
// but the header and annotations can still be read.
struct FakeRecord {
  CbGameHeader header;
  DecodedGame game;
  std::optional<std::string> error;  // decode_game fails with this text
  std::optional<GameAnnotations> annotations;
  std::optional<std::string> annotation_warning;  // read_game_annotations reports it
};

class FakeSource final : public ChessbaseSource {
 public:
  std::vector<FakeRecord> records;
  FakeNames name_files;

  uint64_t game_count() const override { return records.size(); }
  // at() throws std::out_of_range for an index past the records, so a wrong range in a test shows
  // up at once.
  CbGameHeader game_header(uint64_t i) const override { return records.at(i).header; }
  Result<DecodedGame> decode_game(uint64_t i, GameDecodeScratch&) const override {
    const FakeRecord& r = records.at(i);
    // The error wins over any moves the record holds. The scratch argument is not used, as nothing
    // is really decoded.
    if (r.error) return Status::input_error(*r.error);
    return r.game;
  }
  std::optional<GameAnnotations> game_annotations(uint64_t i) const override {
    return records.at(i).annotations;
  }
  std::optional<GameAnnotations> read_game_annotations(
      uint64_t i, std::vector<std::string>& warnings) const override {
    // A warning does not suppress the annotations: both are delivered, so a test can check that
    // the warning travels along with the rest.
    if (records.at(i).annotation_warning) warnings.push_back(*records.at(i).annotation_warning);
    return game_annotations(i);
  }
  Result<TextRecord> text_record(uint64_t) const override {
    return Status::input_error("not a text");
  }
  const ChessbaseNames& names() const override { return name_files; }
};

// Decoded moves from text: "e2e4", "e7e8q", "--" (null move), "(" and ")". Every ply takes
// the next annotation key from 1 on.
inline std::vector<DecodedMove> moves_of(std::string_view text) {
  std::vector<DecodedMove> out;
  // Variation brackets take no key. In "e2e4 ( d2d4 ) e7e5" the keys are 1, 2 and 3, in the order
  // of the text.
  AnnotationKey key = 1;
  size_t at = 0;
  while (at < text.size()) {
    // For the last token find gives npos, which min turns into the text's length. The next start
    // then lies past the end and the loop stops.
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view token = text.substr(at, end - at);
    at = end + 1;
    // Doubled or leading spaces give empty tokens, which are skipped.
    if (token.empty()) continue;
    DecodedMove m;
    if (token == "(") {
      m.tag = DecodedMoveTag::begin_variation;
    } else if (token == ")") {
      m.tag = DecodedMoveTag::end_variation;
    } else if (token == "--") {
      m.tag = DecodedMoveTag::null_move;
      m.annotation_key = key++;
    } else {
      const auto square = [&](size_t i) {
        // Squares count from a1 = 0 along the ranks: "e2" is 1 * 8 + 4 = 12 and "e4" is 3 * 8 + 4
        // = 28.
        return BoardSquare{static_cast<chess::Square>((token[i + 1] - '1') * 8 + (token[i] - 'a'))};
      };
      m.from = square(0);
      m.to = square(2);
      if (token.size() > 4) {
        switch (token[4]) {
          case 'n': m.promotion = chess::kKnight; break;
          case 'b': m.promotion = chess::kBishop; break;
          case 'r': m.promotion = chess::kRook; break;
          // Any other fifth letter, 'q' included, means a queen.
          default: m.promotion = chess::kQueen; break;
        }
      }
      m.annotation_key = key++;
    }
    out.push_back(m);
  }
  return out;
}

// The text must be a FEN that parses, because the board is dereferenced without a check.
inline chess::Board board_of(std::string_view fen) {
  return *chess::Board::from_fen(fen, chess::CastlingMode::kChess960).board;
}

// A game record of kind game with the given moves.
inline FakeRecord game_record(std::string_view moves, uint8_t recorded_moves = 0) {
  FakeRecord r;
  r.header.kind = CbRecordKind::game;
  r.header.recorded_moves = recorded_moves;
  r.game.moves = moves_of(moves);
  return r;
}

}  // namespace tavrik::chessbase::convert_test
