/*
 * Folds annotation items into the per-move and per-game fields of GameAnnotations. Each item is
 * dispatched by its variant type to Folder, which writes commands, NAGs, clocks and the time
 * control straight into fold.game, but only collects comment texts in two lists, because one move
 * may receive several language versions. finish_annotations therefore has to run after the last
 * item: it merges those lists into their moves and then tests whether anything was gathered. That
 * test relies on by_move holding no entry for items that gave nothing, so handlers check their
 * data before touching the map.
 */
#include "chessbase/annotation_model.h"

#include <algorithm>
#include <string_view>

#include "chessbase/game_codes.h"
#include "chessbase/squares.h"
#include "chessbase/text_decoding.h"

namespace tavrik::chessbase {

namespace {

// ChessBase colour byte -> command colour index (G Y R O B C); -1 for none.
constexpr int colour_index(uint8_t byte) {
  // The indices do not follow the byte order: 9 gives 3 while 7 gives 4. Callers skip an entry
  // whose colour gives -1.
  switch (byte) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 9: return 3;
    case 7: return 4;
    case 8: return 5;
    default: return -1;
  }
}

std::optional<uint8_t> board_square(uint8_t annotation_byte) {
  const auto s = to_board(AnnotationSquare{annotation_byte});
  if (!s) return std::nullopt;
  return s->value;
}

const char* language_code(uint8_t byte) {
  switch (byte) {
    case '*': return "en";
    case '+': return "es";
    case '1': return "fr";
    case '5': return "de";
    case '7': return "el";
    case 'F': return "it";
    case 'g': return "nl";
    case 't': return "pl";
    case 'u': return "pt";
    case 'y': return "ru";
    case 0: return "all";
    default: return "und";
  }
}

// Sort key for merged texts: English first, then the text for all languages, then the rest by byte
// value. Adding 2 keeps other bytes clear of the two reserved ranks, so '1' (49) gives 51 and '5'
// (53) gives 55.
constexpr int language_rank(uint8_t byte) {
  if (byte == '*') return 0;
  if (byte == 0) return 1;
  return byte + 2;
}

// Result texts of a quotation by ChessBase result code.
const char* quotation_result(std::optional<uint8_t> code) {
  return code ? result_code_text(*code) : "*";
}

std::optional<std::string> time_control_text(const AnnotationItem::TimeControl& tc) {
  std::string out;
  const size_t count = std::min<size_t>(tc.count, tc.periods.size());
  for (size_t i = 0; i < count; ++i) {
    const auto& p = tc.periods[i];
    // A period with less than one second of both base and increment ends the list, even if later
    // periods are filled.
    if (p.base_hundredths < 100 && p.increment_hundredths < 100) break;
    const uint32_t base = p.base_hundredths / 100;
    const uint32_t increment = p.increment_hundredths / 100;
    if (!out.empty()) out.push_back(':');
    // Other move counts get no prefix. With 40 moves and 720000 hundredths, then 0 moves, 180000
    // and an increment of 3000, the text becomes "40/7200:1800+30".
    if (p.moves >= 1 && p.moves <= 999) {
      out += std::to_string(p.moves);
      out.push_back('/');
    }
    out += std::to_string(base);
    if (increment != 0) {
      out.push_back('+');
      out += std::to_string(increment);
    }
    // A count of 1000 closes the control: this period is written without a move prefix and later
    // ones are ignored.
    if (p.moves == 1000) break;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> quotation_text(const GameQuotation& q) {
  std::string text = "[%game";
  const size_t bare = text.size();
  push_command_attr(text, "white", q.white);
  push_command_attr(text, "black", q.black);
  push_command_attr(text, "event", q.event);
  push_command_attr(text, "site", q.site);
  if (q.date) push_command_attr(text, "date", format_pgn_date(*q.date));
  if (q.round) push_command_attr(text, "round", std::to_string(*q.round));
  if (q.eco) {
    if (const std::optional<std::string> eco = format_eco_code(*q.eco)) push_command_attr(text, "eco", *eco);
  }
  if (q.white_elo) push_command_attr(text, "whiteElo", std::to_string(*q.white_elo));
  if (q.black_elo) push_command_attr(text, "blackElo", std::to_string(*q.black_elo));
  const std::string_view result = quotation_result(q.result);
  std::string movetext =
      push_fen_and_line(text, q.fen, q.moves, result).value_or(std::string(result));
  // A quotation with no attribute and no text beyond its result counts as empty, so a result code
  // alone yields nothing.
  if (text.size() == bare && movetext == result) return std::nullopt;
  return close_command(std::move(text), movetext);
}

// Visitor built afresh for each item. std::visit needs an overload for every alternative of
// AnnotationItem::Value, so a new kind must get its handler here to compile.
struct Folder {
  AnnotationFold& fold;
  AnnotationKey key;

  // Looking up the key creates the move's entry, so call this only once there is something to
  // store.
  MoveAnnotation& move() { return fold.game.by_move[key]; }
  void push(PgnCommand command) { move().commands.push_back(std::move(command)); }

  void operator()(const AnnotationItem::Comment& c) {
    std::string text = collapse_line_breaks(decode_with_diagrams(c.text, false));
    if (text.empty()) return;
    auto& texts = c.before ? fold.before_texts : fold.after_texts;
    texts.push_back({key, {c.language, std::move(text)}});
  }
  void operator()(const AnnotationItem::Symbols& s) {
    std::vector<uint8_t> nags;
    for (uint8_t b : s.bytes) {
      if (b != 0) nags.push_back(b);
    }
    // A later symbols item for the same move replaces the earlier NAGs, while one holding only
    // zeros leaves them as they are.
    if (!nags.empty()) move().nags = std::move(nags);
  }
  void operator()(const AnnotationItem::ColouredSquares& s) {
    PgnCommand::Squares out;
    // The bound drops an incomplete pair at the end: of 5 bytes, only those at 0 to 3 are read. An
    // unusable pair is skipped without losing the others.
    for (size_t i = 0; i + 2 <= s.bytes.size(); i += 2) {
      const int colour = colour_index(s.bytes[i]);
      const auto square = board_square(s.bytes[i + 1]);
      if (colour < 0 || !square) continue;
      out.squares.push_back({static_cast<uint8_t>(colour), *square});
    }
    if (!out.squares.empty()) push(std::move(out));
  }
  void operator()(const AnnotationItem::ColouredArrows& a) {
    PgnCommand::Arrows out;
    for (size_t i = 0; i + 3 <= a.bytes.size(); i += 3) {
      const int colour = colour_index(a.bytes[i]);
      const auto from = board_square(a.bytes[i + 1]);
      const auto to = board_square(a.bytes[i + 2]);
      if (colour < 0 || !from || !to) continue;
      out.arrows.push_back({static_cast<uint8_t>(colour), *from, *to});
    }
    if (!out.arrows.empty()) push(std::move(out));
  }
  void operator()(const AnnotationItem::Evaluation& e) {
    PgnCommand::Eval out;
    if (e.value_kind == 0) {
      out.centipawns = e.value;
    } else if (e.value_kind == 1) {
      out.mate = e.value;
    } else {
      // Any other value kind drops the whole item, including its depth.
      return;
    }
    if (e.depth > 0) out.depth = e.depth;
    push(out);
  }
  void operator()(const AnnotationItem::MoveTime& t) {
    push(PgnCommand::Emt{uint32_t{t.hours} * 3600 + uint32_t{t.minutes} * 60 + t.seconds});
  }
  void operator()(const AnnotationItem::ClockReading& c) {
    const uint32_t seconds = c.hundredths / 100;
    // Only readings at key 0 belong to the game itself. There the first reading for each side
    // wins, whereas later moves get a command per reading.
    if (key != 0) {
      push(PgnCommand::Clock{seconds});
      return;
    }
    auto& clock = c.white ? fold.game.white_clock : fold.game.black_clock;
    if (!clock) clock = seconds;
  }
  void operator()(const AnnotationItem::PawnStructure&) { push(PgnCommand::PawnDiagram{}); }
  void operator()(const AnnotationItem::PiecePath& p) {
    if (const auto square = board_square(p.square)) push(PgnCommand::DiagramPath{*square});
  }
  void operator()(const AnnotationItem::CriticalPhase& c) {
    if (c.phase >= 1 && c.phase <= 3) push(PgnCommand::Critical{c.phase});
  }
  void operator()(const AnnotationItem::WebLink& l) { push(PgnCommand::Link{l.url, l.label}); }
  void operator()(const AnnotationItem::Medals& m) {
    PgnCommand::Keywords out;
    // Bits beyond the name table are ignored. Bits 0 and 2 set (value 5) give "best" and "model",
    // in bit order.
    for (size_t bit = 0; bit < kMedalNames.size(); ++bit) {
      if (m.bits & (uint32_t{1} << bit)) out.keywords.emplace_back(kMedalNames[bit]);
    }
    if (!out.keywords.empty()) push(std::move(out));
  }
  void operator()(const AnnotationItem::TimeControl& tc) {
    if (auto text = time_control_text(tc)) fold.game.time_control = std::move(text);
  }
  void operator()(const AnnotationItem::Quotation& q) {
    if (auto text = quotation_text(q)) push(PgnCommand::Text{std::move(*text)});
  }
};

}  // namespace

void fold_annotation_item(AnnotationFold& fold, AnnotationKey key, const AnnotationItem& item) {
  std::visit(Folder{fold, key}, item.value);
}

std::optional<std::string> merge_language_texts(
    std::span<const std::pair<uint8_t, std::string>> versions) {
  if (versions.empty()) return std::nullopt;
  // A lone version loses its language byte and gets no tag.
  if (versions.size() == 1) return versions.front().second;
  std::vector<const std::pair<uint8_t, std::string>*> ordered;
  ordered.reserve(versions.size());
  for (const auto& v : versions) ordered.push_back(&v);
  // Sorts pointers, so the texts are not copied. Stability keeps versions of equal rank in the
  // order given: a German "Zug" followed by an English "Move" becomes "[%lang en] Move [%lang de]
  // Zug".
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
    return language_rank(a->first) < language_rank(b->first);
  });
  std::string out;
  for (const auto* v : ordered) {
    if (!out.empty()) out.push_back(' ');
    out += "[%lang ";
    out += language_code(v->first);
    out += "] ";
    out += v->second;
  }
  return out;
}

namespace {

// Merges the texts of each key into field `into` of its move. Mostly every key has one
// text and the keys rise: then each text moves over as it is.
void merge_texts(std::vector<AnnotationFold::Text>& texts, GameAnnotations& game,
                 std::optional<std::string> MoveAnnotation::*into) {
  if (texts.empty()) return;
  const auto by_key = [](const AnnotationFold::Text& a, const AnnotationFold::Text& b) {
    return a.key < b.key;
  };
  // The loop below finds the versions of a move as one run of equal keys, so the keys must rise.
  // The stable sort preserves folding order within a key.
  if (!std::is_sorted(texts.begin(), texts.end(), by_key)) std::stable_sort(texts.begin(), texts.end(), by_key);
  std::vector<std::pair<uint8_t, std::string>> versions;
  for (size_t i = 0; i < texts.size();) {
    size_t j = i + 1;
    while (j < texts.size() && texts[j].key == texts[i].key) ++j;
    MoveAnnotation& move = game.by_move[texts[i].key];
    if (j == i + 1) {
      move.*into = std::move(texts[i].version.second);
    } else {
      // The buffer is reused between runs; clearing it keeps the previous move's texts out of this
      // one.
      versions.clear();
      for (size_t k = i; k < j; ++k) versions.push_back(std::move(texts[k].version));
      move.*into = merge_language_texts(versions);
    }
    i = j;
  }
}

}  // namespace

std::optional<GameAnnotations> finish_annotations(AnnotationFold fold) {
  merge_texts(fold.after_texts, fold.game, &MoveAnnotation::comment);
  merge_texts(fold.before_texts, fold.game, &MoveAnnotation::starting_comment);
  GameAnnotations& game = fold.game;
  // Tested only after both merges, since a game with nothing but comments gets its by_move entries
  // there.
  if (game.by_move.empty() && !game.time_control && !game.white_clock && !game.black_clock) {
    return std::nullopt;
  }
  // The explicit move matters: fold.game is a member, which a plain return would copy.
  return std::move(fold.game);
}

}  // namespace tavrik::chessbase
