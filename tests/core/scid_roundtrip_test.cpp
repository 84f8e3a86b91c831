// The real SCID 4 fixture (made by SCID from games.pgn) against the same PGN read by our
// own PGN layer and SAN reader: every game must come out with the same moves, comments,
// NAGs and header fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/scid_test_support.h"
#include "support/files.h"
#include "game/game_builder.h"
#include "notation/fen_lenient.h"
#include "notation/pgn_command.h"
#include "notation/san_reader.h"
#include "pgn/movetext.h"
#include "pgn/pgn_stream.h"
#include "support/scid_decode_run.h"
#include "scid/scid4_index.h"
#include "scid/scid4_name_base.h"

namespace tavrik {
namespace {

using namespace test;

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  // Hands out at most n bytes and moves pos_ past them, so successive calls walk through the text.
  // Once pos_ reaches the end, k is 0 and each further call returns zero bytes.
  ReadResult read(char* buf, size_t n) override {
    const size_t k = std::min(n, text_.size() - pos_);
    std::memcpy(buf, text_.data() + pos_, k);
    pos_ += k;
    return {k, std::nullopt};
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// One game as the PGN side sees it. When a move fails, error holds the reason and built stays
// empty, so the test can report why.
struct PgnGame {
  std::vector<std::pair<std::string, std::string>> tags;
  std::optional<BuiltGame> built;
  std::string error;

  // Returns the first tag of that name, and nullopt when there is none, which keeps a missing tag
  // apart from one with an empty value.
  std::optional<std::string> tag(std::string_view name) const {
    for (const auto& [n, v] : tags) {
      if (n == name) return v;
    }
    return std::nullopt;
  }
};

// Turns movetext events into GameBuilder calls. Both pointers are borrowed and have no default, so
// they must be set before the walk starts.
struct BuildHandler : MovetextHandler {
  GameBuilder* builder;
  std::string* error;
  std::string folded;
  void on_begin_variation() { builder->begin_variation(); }
  void on_end_variation() { builder->end_variation(); }
  void on_comment(std::string_view text, bool starting) {
    // Wrapped comment text is folded before it is stored, so the expected annotation does not
    // depend on where the PGN broke its lines.
    const std::string_view one_line = collapse_line_breaks(text, folded);
    if (starting) {
      builder->add_starting_comment(one_line);
    } else {
      builder->add_comment(one_line);
    }
  }
  void on_nag(uint8_t nag) {
    builder->add_nag(nag);
  }
  bool on_move(std::string_view san, uint32_t) {
    // SAN has meaning only in a position, so the move is resolved against the builder's current
    // board before play_move changes that board.
    const std::optional<chess::Move> m = san_to_move(builder->board(), san);
    if (!m) {
      *error = "bad SAN " + std::string(san);
      return false;
    }
    if (const Status played = builder->play_move(*m); !played.is_ok()) {
      *error = played.message();
      return false;
    }
    return true;
  }
  void on_null_move(uint32_t) { builder->play_null_move(); }
};

std::vector<PgnGame> read_pgn_games(const std::string& path) {
  const Bytes bytes = test::read_bytes(path);
  StringSource source(std::string(bytes.begin(), bytes.end()));
  std::vector<PgnGame> games;
  // The callback adds one entry per game. The reference g stays valid because games grows only at
  // the start of a callback.
  read_pgn_stream(source, PgnStreamOptions{}, [&](const PgnGameText& text) {
    PgnGame& g = games.emplace_back();
    // Tags are copied into owned strings, since the returned games outlive the stream and its
    // source.
    for (const TagPair& t : text.tags) g.tags.emplace_back(t.name, t.value);
    chess::Board start = chess::Board::startpos();
    // The builder takes its starting board at construction, so the FEN tag has to be looked up
    // first.
    if (const auto fen = g.tag("FEN")) start = parse_fen_lenient(*fen)->board;
    GameBuilder builder(start);
    BuildHandler handler;
    handler.builder = &builder;
    handler.error = &g.error;
    walk_movetext(text.movetext, handler);
    // finish() consumes the builder. A game with an error is left unbuilt, so a partial move tree
    // is never compared.
    if (g.error.empty()) g.built = std::move(builder).finish();
  });
  return games;
}

TEST(ScidRoundTrip, RealSi4FixtureMatchesItsPgn) {
  const std::vector<PgnGame> pgn = read_pgn_games(fixture("games.pgn"));
  const std::vector<ScidIndexEntry> index = read_si4(test::read_bytes(fixture("games.si4")));
  const Result<ScidNameBase> names = read_sn4(test::read_bytes(fixture("games.sn4")), "games.sn4");
  ASSERT_TRUE(names);
  const Bytes game_file = test::read_bytes(fixture("games.sg4"));
  // Games are paired by position alone, so both sources must hold the same number before pgn[i]
  // can stand for entry i.
  ASSERT_EQ(pgn.size(), index.size());

  ScidDecodeRun state(100, true);
  for (const ScidIndexEntry& e : index) decode_scid_into(state, e, *names, game_file);
  // With no errors and equal counts, row i belongs to game i; one dropped game would shift all
  // later pairs.
  ASSERT_EQ(state.counters.errors, 0u);
  ASSERT_EQ(state.game_rows.size(), pgn.size());

  // A cursor over the annotations of the whole run. It is not reset per game, because
  // annotation_rows is one flat list in game order.
  size_t annotation = 0;
  uint64_t plies = 0;
  for (size_t i = 0; i < pgn.size(); ++i) {
    SCOPED_TRACE("game " + std::to_string(i + 1));
    const PgnGame& p = pgn[i];
    ASSERT_TRUE(p.built) << p.error;
    const GameRow& row = state.game_rows[i];
    // The run starts from 100, so the first game gets id 101 and the second 102.
    EXPECT_EQ(row.game_id, static_cast<int32_t>(101 + i));
    EXPECT_EQ(row.move_tree, p.built->moves);
    // Sums total_moves rather than main_line_plies, as this is what the run's move counter is held
    // against after the loop.
    plies += p.built->total_moves;
    EXPECT_EQ(row.move_count, static_cast<int16_t>(p.built->main_line_plies));
    // Copies the NAGs into a vector so they compare by content, with no list kept distinct from an
    // empty one.
    const auto nag_list = [](const AnnotationRow& a) {
      return a.nags ? std::optional<std::vector<uint8_t>>(std::in_place, a.nags->begin(), a.nags->end())
                    : std::nullopt;
    };
    for (const AnnotationRow want : p.built->annotations) {
      // Stops before the index runs past the decoded rows when annotations are missing.
      ASSERT_LT(annotation, state.annotation_rows.size());
      const AnnotationRow got = state.annotation_rows[annotation++];
      EXPECT_EQ(got.game_id, row.game_id);
      EXPECT_EQ(got.move_id, want.move_id);
      EXPECT_EQ(got.comment, want.comment);
      EXPECT_EQ(got.starting_comment, want.starting_comment);
      EXPECT_EQ(nag_list(got), nag_list(want));
    }
    EXPECT_EQ(row.white, p.tag("White"));
    EXPECT_EQ(row.black, p.tag("Black"));
    EXPECT_EQ(row.event, p.tag("Event"));
    const std::optional<std::string> site = p.tag("Site");
    // The PGN placeholder "?" is expected as no value. A missing tag also gives nullopt, since an
    // empty optional never equals "?".
    EXPECT_EQ(row.site, site == "?" ? std::nullopt : site);
    const std::optional<std::string> round = p.tag("Round");
    // Round has two placeholders: "?" and "-" both become no value, while "2.1" is kept as it is.
    EXPECT_EQ(row.round, round == "?" || round == "-" ? std::nullopt : round);
    EXPECT_EQ(row.eco, p.tag("ECO"));
    EXPECT_EQ(row.annotator, p.tag("Annotator"));
    EXPECT_EQ(row.time_control, p.tag("TimeControl"));
    // Only the presence of a FEN is compared here; the exact text is pinned for the second game
    // below.
    EXPECT_EQ(row.starting_fen.has_value(), p.tag("FEN").has_value());
    if (const auto elo = p.tag("WhiteElo")) {
      EXPECT_EQ(row.white_elo, std::stoi(*elo));
    }
    if (const auto elo = p.tag("BlackElo")) {
      EXPECT_EQ(row.black_elo, std::stoi(*elo));
    }
    const BuiltGame& b = *p.built;
    EXPECT_EQ((std::vector<int>{row.min_wp, row.min_wn, row.min_wb, row.min_wr, row.min_wq, row.min_bp, row.min_bn,
                                row.min_bb, row.min_br, row.min_bq}),
              (std::vector<int>{b.min_wp, b.min_wn, b.min_wb, b.min_wr, b.min_wq, b.min_bp, b.min_bn, b.min_bb,
                                b.min_br, b.min_bq}));
    EXPECT_EQ(row.has_promo_w, b.has_promo_w);
    EXPECT_EQ(row.has_promo_b, b.has_promo_b);
  }
  // The loop catches missing annotations; this catches surplus ones left over at the end.
  EXPECT_EQ(annotation, state.annotation_rows.size());
  EXPECT_EQ(state.counters.moves, plies);

  // Header fields that need the index's packing.
  const GameRow& first = state.game_rows[0];
  // The index packs this date as 2021 * 512 + 3 * 32 + 14 = 1034862, while the row holds it as
  // decimal digits, 20210314.
  EXPECT_EQ(first.date, 20210314u);
  EXPECT_EQ(first.result, GameResult::kWhiteWins);
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Vector equality makes both the order and the completeness of the extra headers count.
  EXPECT_EQ(first.headers, (Headers{{"EventDate", "2021.03.10"},
                                    {"Opening", "Ruy Lopez"},
                                    {"Variation", "Berlin Defence"},
                                    {"WhiteCountry", "GER"},
                                    {"BlackCountry", "NED"},
                                    {"Custom", "custom value"}}));
  // A date with only a year keeps zeros for month and day: 1985 becomes 19850000.
  EXPECT_EQ(state.game_rows[1].date, 19850000u);
  EXPECT_EQ(state.game_rows[1].starting_fen, "r3k2r/1P6/8/8/3p4/8/4P3/R3K2R b KQkq - 0 20");
  EXPECT_TRUE(state.game_rows[1].has_promo_b);
  EXPECT_TRUE(state.game_rows[1].has_promo_w);
  EXPECT_EQ(state.game_rows[1].result, GameResult::kBlackWins);
  // The index stores only 2 for this game and 3 for the next, so mate and stalemate must come from
  // more than the result code.
  EXPECT_EQ(state.game_rows[3].result, GameResult::kBlackMates);
  EXPECT_EQ(state.game_rows[4].result, GameResult::kStalemate);
  EXPECT_EQ(state.game_rows[2].result, GameResult::kOther);
  EXPECT_EQ(state.game_rows[5].headers, (Headers{{"Source", "Club bulletin"}}));
  // Fixed numbers guard against a mistake shared by both sides of the loop's comparison.
  EXPECT_EQ(state.game_rows[4].min_bp, 4);
  EXPECT_EQ(state.game_rows[7].min_wp, 0);
}

}  // namespace
}  // namespace tavrik
