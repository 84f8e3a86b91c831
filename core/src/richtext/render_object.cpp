/*
 * Turns one decoded object of a rich text into document nodes by visiting its variant: a board
 * diagram or a section break gives a block, everything else an inline list. The helpers build the
 * nodes: command text for games, link addresses for players, tournaments, texts and searches. An
 * object that lacks what its link or command needs falls back to plain text or an empty list. The
 * picture case also has a side effect, since it copies a file into the asset folder.
 */
#include "richtext/render_object.h"

#include <span>
#include <string>

#include "chessbase/classic/quotation_moves.h"
#include "chessbase/game_codes.h"
#include "chessbase/texts/picture_copy.h"
#include "notation/pgn_command.h"
#include "richtext/link_url.h"
#include "text/white_space.h"

namespace tavrik::richtext {

namespace {

using Object = RichObject;

InlineList plain(std::string text) { return {TextInline{TextInline::Plain{std::move(text)}}}; }

InlineList plain_or_nothing(const std::optional<std::string>& text) {
  return text ? plain(*text) : InlineList{};
}

InlineList link(std::string url, std::string text) {
  return {TextInline{TextInline::Hyperlink{std::move(url), plain(std::move(text))}}};
}

InlineList chess_span(std::string text) { return {TextInline{TextInline::ChessSpan{std::move(text)}}}; }

std::string number_or_empty(unsigned v) { return v ? std::to_string(v) : std::string(); }

// The mask keeps the index inside the four letters for any byte: 2 gives "R", and 6 gives "R" as
// well.
std::string colour_letter(uint8_t colour) {
  static constexpr char kLetters[] = "GYRO";
  return std::string(1, kLetters[colour & 3]);
}

// Marks are joined by single spaces with the colour letter first: colour 0 on a1 and colour 2 on
// b5 give "Ga1 Rb5", and a colour 1 arrow from e2 to e4 gives "Ye2e4".
TextBlock diagram_block(const Object::BoardDiagram& d) {
  TextBlock::FenDiagram out{d.fen, {}, {}, d.large};
  for (const auto& s : d.squares) {
    if (!out.csl.empty()) out.csl.push_back(' ');
    out.csl += colour_letter(s.colour) + s.square;
  }
  for (const auto& a : d.arrows) {
    if (!out.cal.empty()) out.cal.push_back(' ');
    out.cal += colour_letter(a.colour) + a.from + a.to;
  }
  return TextBlock{std::move(out)};
}

// Without either player's name there is no game to point at, so only the label is left, or nothing
// when that is absent too. One name is enough for a command. Round, sub-round and ply use 0 for
// "not known", which number_or_empty passes on as an empty value rather than "0".
InlineList game_reference(const Object::GameReference& g) {
  if (g.white.empty() && g.black.empty()) return plain_or_nothing(g.label);
  std::string command = "[%game";
  push_command_attr(command, "white", g.white);
  push_command_attr(command, "black", g.black);
  push_command_attr(command, "event", g.event);
  push_command_attr(command, "site", g.site);
  push_command_attr(command, "date", format_pgn_date(g.date));
  push_command_attr(command, "round", number_or_empty(g.round));
  push_command_attr(command, "subRound", number_or_empty(g.sub_round));
  push_command_attr(command, "eco", g.eco.value_or(""));
  push_command_attr(command, "ply", number_or_empty(g.ply));
  push_command_attr(command, "label", g.label.value_or(""));
  return chess_span(close_command(std::move(command), chessbase::result_code_text(g.result)));
}

InlineList quoted_game(const Object::QuotedGame& q) {
  std::optional<std::span<const uint8_t>> setup;
  if (q.setup) setup = std::span<const uint8_t>(*q.setup);
  const Result<chessbase::QuotedMoves> line = chessbase::quotation_moves(setup, q.moves);
  // Move bytes that decode to no move count as a failure, like an error from the decoder, and
  // leave only the label. A quotation that has no move bytes at all is still written as a command.
  if (!line || (line->moves.empty() && !q.moves.empty())) return plain_or_nothing(q.label);
  std::string command = "[%game";
  const std::optional<std::string> body = push_fen_and_line(command, line->fen, line->moves, "*");
  push_command_attr(command, "label", q.label.value_or(""));
  return chess_span(close_command(std::move(command), body ? *body : "*"));
}

// An explicit address wins; otherwise the text serves as the address when it begins with "http",
// and any other text stays plain.
InlineList web_link(const Object::WebLink& w) {
  std::string url;
  if (w.url) {
    url = *w.url;
  } else if (w.text.size() >= 4 && w.text.starts_with("http")) {
    url = w.text;
  } else {
    return plain(w.text);
  }
  // Empty text or the stock caption would tell the reader nothing, so the address is shown
  // instead. This copy has to be made before url is moved from on the next line.
  std::string text = w.text.empty() || w.text == "CB7.0 Link" ? url : w.text;
  return link(std::move(url), std::move(text));
}

// Bit i selects name i, lowest bit first: 5 (bits 0 and 2) gives "best,model", and 0 gives an
// empty string.
std::string keyword_names(uint16_t bits) {
  std::string out;
  for (size_t i = 0; i < kKeywordNames.size(); ++i) {
    if (!(bits >> i & 1)) continue;
    if (!out.empty()) out.push_back(',');
    out += kKeywordNames[i];
  }
  return out;
}

// The object's own pairs come first and the tournament's follow, which fixes their order in the
// address.
LinkPairs with_query(LinkPairs pairs, const TextTournament& t) {
  for (auto& p : tournament_query(t)) pairs.push_back(std::move(p));
  return pairs;
}

}  // namespace

RenderedObject render_object(const RichObject& object, const TextTournament& tournament,
                             const texts::AssetContext& assets) {
  // Crosstable, tournament, text and search links take their target from the tournament passed in,
  // not from the object. Without a title they would point nowhere, so each is reduced to its plain
  // text.
  const bool titled = tournament.title.has_value();
  return std::visit(
      [&](const auto& o) -> RenderedObject {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, Object::BoardDiagram>) {
          return diagram_block(o);
        } else if constexpr (std::is_same_v<T, Object::SectionBreak>) {
          return TextBlock{TextBlock::ThematicBreak{}};
        } else if constexpr (std::is_same_v<T, Object::GameReference>) {
          return game_reference(o);
        } else if constexpr (std::is_same_v<T, Object::QuotedGame>) {
          return quoted_game(o);
        } else if constexpr (std::is_same_v<T, Object::PlayerLink>) {
          // Trimming removes the joining space when one of the two names is empty.
          return link(build_link_url("player", {{"first", o.first}, {"last", o.last}}),
                      std::string(trim_white_space(o.first + " " + o.last)));
        } else if constexpr (std::is_same_v<T, Object::CrosstableLink>) {
          if (!titled) return plain("Crosstable");
          LinkPairs pairs = tournament_query(tournament);
          pairs.emplace_back("view", "crosstable");
          return link(build_link_url("tournament", pairs), *tournament.title);
        } else if constexpr (std::is_same_v<T, Object::TournamentLink>) {
          if (!titled) return plain(o.text);
          return link(build_link_url("tournament", tournament_query(tournament)), o.text);
        } else if constexpr (std::is_same_v<T, Object::TextLink>) {
          if (!titled) return plain(o.name);
          return link(build_link_url("text", with_query({{"kind", o.kind_text}}, tournament)), o.name);
        } else if constexpr (std::is_same_v<T, Object::KeywordSearch>) {
          if (!titled) return plain(o.text);
          return link(build_link_url("search", with_query({{"keyword", keyword_names(o.keywords)}}, tournament)),
                      o.text);
        } else if constexpr (std::is_same_v<T, Object::WebLink>) {
          return web_link(o);
        } else {
          // Picture is the one alternative left here. A new alternative in RichObject::Value stops
          // the build at this line until it gets a branch of its own.
          static_assert(std::is_same_v<T, Object::Picture>);
          const std::optional<std::string> name = texts::copy_picture(assets, o.number);
          // A picture that could not be copied disappears from the text, so no link to an absent
          // file is written.
          if (!name) return InlineList{};
          return InlineList{TextInline{TextInline::Image{assets.link_prefix + "pictures/" + *name}}};
        }
      },
      object.value);
}

}  // namespace tavrik::richtext
