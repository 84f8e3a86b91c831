// The objects a rich text embeds at its placeholder characters (diagrams, game references,
// quoted games, pictures, links, section breaks), decoded from the blob's object records.
// Several records with one anchor make one object; a record that cannot be read gives none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "richtext/style_blob.h"

namespace tavrik::richtext {

struct RichObject {
  struct MarkedSquare {
    uint8_t colour = 0;  // 0..3: G, Y, R, O
    std::string square;  // "b5"
  };
  struct MarkedArrow {
    uint8_t colour = 0;
    std::string from;
    std::string to;
  };
  struct BoardDiagram {
    std::string fen;  // piece placement
    std::vector<MarkedSquare> squares;
    std::vector<MarkedArrow> arrows;
    bool large = false;
  };
  struct GameReference {
    std::string white, black, event, site;
    std::optional<std::string> eco;
    uint32_t date = 0;  // YYYYMMDD
    uint16_t ply = 0;
    uint8_t round = 0;
    uint8_t sub_round = 0;
    uint8_t result = 0;
    std::optional<std::string> label;
  };
  struct QuotedGame {
    std::optional<std::string> label;
    std::optional<std::array<uint8_t, 28>> setup;
    std::vector<uint8_t> moves;
  };
  struct PlayerLink { std::string first, last; };
  struct CrosstableLink {};
  struct TournamentLink { std::string text; };
  struct TextLink { std::string kind_text, name; };
  struct KeywordSearch {
    std::string text;
    uint16_t keywords = 0;  // bit set, names in kKeywordNames
  };
  struct WebLink {
    std::string text;
    std::optional<std::string> url;
  };
  struct SectionBreak {};
  struct Picture { uint32_t number = 0; };

  using Value = std::variant<BoardDiagram, GameReference, QuotedGame, PlayerLink, CrosstableLink,
                             TournamentLink, TextLink, KeywordSearch, WebLink, SectionBreak, Picture>;
  Value value;
};

inline constexpr std::array<const char*, 16> kKeywordNames = {
    "best",     "decisive", "model",     "novelty",  "pawns",   "strategy",
    "tactics",  "attack",   "defense",   "sacrifice", "material", "pieces",
    "endgame",  "tactical-blunder", "strategical-blunder", "user"};

// The object of one anchor's records (in blob order), or nothing.
std::optional<RichObject> decode_object_group(std::span<const RichObjectRecord* const> records);

// The name of a square counted file by file: 0 a1, 1 a2, 8 b1, 63 h8.
std::string file_major_square_name(uint8_t square);

}  // namespace tavrik::richtext
