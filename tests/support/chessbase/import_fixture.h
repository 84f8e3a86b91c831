// One small database of games and guiding texts written in every form the import reads: a
// loose classic database, a .cbv archive, a loose 2CB database, a .2cbv archive, and the
// same games as PGN text, so that end-to-end tests can compare what each form imports to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrik::test {

// An annotation at one move: key 0 stands before the first move, key k on the k-th move
// or null move in builder order (main line, each alternative right after the move it
// replaces).
struct FixtureNote {
  uint32_t key = 0;
  std::string after;   // comment after the move
  std::string before;  // text before the move (key 0: the game's starting comment)
  uint8_t nag = 0;     // a move NAG 1..6, 0 for none
  std::vector<uint8_t> quotation = {};  // a classic quoted-game payload (cba_quotation_payload)
};

struct FixtureGame {
  std::string white = "White";
  std::string black = "Black";
  std::string moves;   // coordinate items: "e2e4 ( d2d4 ) c7c5 -- g1f3"
  uint8_t result = 2;  // ChessBase code: 0 black won, 1 draw, 2 white won, 3 none
  uint8_t recorded_moves = 0;
  std::vector<FixtureNote> notes;
  bool undecodable = false;  // its move data is written so that decoding fails
};

inline FixtureGame fixture_game(std::string white, std::string black, std::string moves,
                                uint8_t result, std::vector<FixtureNote> notes = {}) {
  FixtureGame g;
  g.white = std::move(white);
  g.black = std::move(black);
  g.moves = std::move(moves);
  g.result = result;
  g.notes = std::move(notes);
  return g;
}

// A guiding text with one English version.
struct FixtureText {
  std::string title;
  std::string body;  // an HTML document, or plain text for a rich text (classic only)
  bool html = true;
  std::optional<uint32_t> picture;  // rich text: picture object {n} after the body
  bool broken_styles = false;       // rich text: a style blob the converter refuses
};

inline FixtureText html_text(std::string title, std::string body) {
  FixtureText t;
  t.title = std::move(title);
  t.body = std::move(body);
  return t;
}

inline FixtureText rich_text(std::string title, std::string body,
                             std::optional<uint32_t> picture = std::nullopt) {
  FixtureText t = html_text(std::move(title), std::move(body));
  t.html = false;
  t.picture = picture;
  return t;
}

struct FixtureRecord {
  std::optional<FixtureGame> game;
  std::optional<FixtureText> text;
  bool empty_slot = false;  // a deleted record
};

struct FixtureDatabase {
  std::string event = "Fixture Open";
  std::string site = "Testville";
  uint32_t year = 2024;
  std::vector<FixtureRecord> records;

  FixtureDatabase& game(FixtureGame g) {
    records.push_back({std::move(g), std::nullopt});
    return *this;
  }
  FixtureDatabase& text(FixtureText t) {
    records.push_back({std::nullopt, std::move(t)});
    return *this;
  }
  FixtureDatabase& empty_slot() {
    records.push_back({std::nullopt, std::nullopt, true});
    return *this;
  }
  size_t game_count() const;
};

// Part files: (extension without dot, bytes).
using PartFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// .cbh, .cbg, .cba, .cbp, .cbt (every game played at the one tournament).
PartFiles classic_parts(const FixtureDatabase& db);
// .2cbh (revision 0), .2cbg, .2cba, .2lid.
PartFiles twocb_parts(const FixtureDatabase& db);

// Writes folder/stem.ext for every part; returns the path of the index (the first part).
std::string write_loose_parts(const std::string& folder, const std::string& stem,
                              const PartFiles& parts);
// The parts as members "stem.ext" of a .cbv archive, plus `extra` members (name, bytes).
std::vector<uint8_t> cbv_bytes(const std::string& stem, const PartFiles& parts,
                               const PartFiles& extra = {});
// The parts as members "stem.ext" of a .2cbv archive at `path`, plus `extra` members.
void write_2cbv_file(const std::string& path, const std::string& stem, const PartFiles& parts,
                     const PartFiles& extra = {});

// The games as PGN (texts and empty slots left out).
std::string fixture_pgn(const FixtureDatabase& db);

// The four ChessBase forms of `db` written under `folder` as Base.cbh, Base.cbv, Base.2cbh
// and Base.2cbv (loose ones each in a folder of their own); the index or archive paths.
struct FixtureForms {
  std::string classic, cbv, twocb, twocbv;
};
FixtureForms write_all_forms(const std::string& folder, const FixtureDatabase& db);

}  // namespace tavrik::test
