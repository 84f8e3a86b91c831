#include "pgn_build/pgn_game_record.h"

#include <cstring>
#include <utility>

#include "base/record_limit.h"
#include "game/game_builder.h"
#include "notation/fen_lenient.h"
#include "pgn/movetext.h"
#include "pgn/pgn_stream.h"
#include "pgn_build/build_handler.h"
#include "pgn_build/pgn_tag_values.h"
#include "text/white_space.h"

namespace tavrik {

namespace {

// Byte-for-byte equality with a literal, its length known at compile time.
template <size_t N>
bool is(std::string_view name, const char (&lit)[N]) {
  return name.size() == N - 1 && std::memcmp(name.data(), lit, N - 1) == 0;
}

bool is_ignored_tag(std::string_view name) {
  return is(name, "SetUp") || is(name, "Setup") || is(name, "PlyCount");
}

}  // namespace

// The slot of a tag name, or -1; a switch on the length keeps it to one or two compares.
int PgnGameRecords::slot_of(std::string_view name) {
  switch (name.size()) {
    case 3: return is(name, "ECO") ? kEco : -1;
    case 4: return is(name, "Site") ? kSite : is(name, "Date") ? kDate : -1;
    case 5:
      if (is(name, "Event")) return kEvent;
      if (is(name, "White")) return kWhite;
      if (is(name, "Black")) return kBlack;
      return is(name, "Round") ? kRound : -1;
    case 6: return is(name, "Result") ? kResult : -1;
    case 8: return is(name, "WhiteElo") ? kWhiteElo : is(name, "BlackElo") ? kBlackElo : -1;
    case 9: return is(name, "Annotator") ? kAnnotator : -1;
    case 11: return is(name, "TimeControl") ? kTimeControl : -1;
    default: return -1;
  }
}

void PgnGameRecords::convert(const PgnGameText& game, SourceRecord& record) {
  // The slots and the header list point into `game`, which outlives this call.
  for (auto& s : slots_) s.reset();
  headers_.clear();
  if (!header_names_.empty()) std::unordered_set<std::string_view>().swap(header_names_);
  std::optional<LenientFen> start;
  std::optional<std::string_view> bad_fen;

  for (const TagPair& tag : game.tags) {
    const std::string_view name = tag.name;
    const int slot = slot_of(name);
    if (slot >= 0) {
      slots_[slot] = tag.value;
    } else if (is(name, "FEN")) {
      if (trim_white_space(tag.value).empty()) continue;
      if (auto fen = parse_fen_lenient(tag.value)) {
        start = std::move(fen);
      } else if (!bad_fen) {
        bad_fen = tag.value;
      }
    } else if (!is_ignored_tag(name) && !header_listed(name)) {
      headers_.push_back(&tag);
    }
  }

  // Its movetext was not kept: it cannot be read.
  if (game.oversized) return drop(record, "too_large", oversized_game_message(kMaxRecordBytes), 0);
  if (bad_fen) return drop(record, "bad_fen", *bad_fen, 0);

  GameBuilder builder(start ? start->board : chess::Board::startpos(), std::move(spare_moves_),
                      std::move(record.annotations));
  PgnBuildHandler handler;
  handler.builder = &builder;
  walk_movetext(game.movetext, handler, scratch_);
  // A failed game is finished too, only to get its lists back for the next game.
  BuiltGame built = std::move(builder).finish();
  spare_moves_ = std::move(built.moves);
  record.annotations = std::move(built.annotations);
  if (handler.failure) {
    record.annotations.truncate(built.first_annotation);
    return drop(record, handler.failure, handler.failed_san, handler.ply);
  }

  record.kind = RecordKind::game;
  record.moves = built.total_moves;
  GameRow& row = record.row;
  row.event = header_text(slots_[kEvent]);
  row.site = header_text(slots_[kSite]);
  row.round = header_text(slots_[kRound]);
  row.white = header_text(slots_[kWhite]);
  row.black = header_text(slots_[kBlack]);
  row.annotator = header_text(slots_[kAnnotator]);
  row.time_control = header_text(slots_[kTimeControl]);
  if (slots_[kEco]) row.eco.emplace(*slots_[kEco]);
  if (slots_[kDate]) row.date = parse_pgn_date(*slots_[kDate]);
  row.result = pgn_result_code(slots_[kResult], built.last_status);
  if (slots_[kWhiteElo]) row.white_elo = parse_pgn_elo(*slots_[kWhiteElo]);
  if (slots_[kBlackElo]) row.black_elo = parse_pgn_elo(*slots_[kBlackElo]);
  copy_built_summary(built, row);
  row.move_tree.assign(spare_moves_.begin(), spare_moves_.end());  // sized to fit
  if (start) row.starting_fen = std::move(start->text);
  if (!headers_.empty()) {
    auto& pairs = row.headers.emplace();
    pairs.reserve(headers_.size());
    for (const TagPair* h : headers_) pairs.emplace_back(h->name, h->value);
  }
}

// Whether a header of this name is listed already; a game with very many tags is looked
// up through a set, since scanning the list for each of them would take quadratic time.
bool PgnGameRecords::header_listed(std::string_view name) {
  if (headers_.size() < kHeaderScanLimit) {
    for (const TagPair* h : headers_) {
      if (h->name == name) return true;
    }
    return false;
  }
  if (header_names_.empty()) {
    for (const TagPair* h : headers_) header_names_.insert(h->name);
  }
  return !header_names_.insert(name).second;
}

void PgnGameRecords::drop(SourceRecord& record, const char* issue_class, std::string_view text,
                          uint32_t ply) const {
  record.kind = RecordKind::dropped;
  Issue& issue = record.issues.emplace_back();
  issue.message.assign(text);
  const auto raw = [&](int slot) -> std::string_view {
    return slots_[slot].value_or(std::string_view());
  };
  issue.desc.reserve(64);
  issue.desc.append(raw(kWhite))
      .append(" vs ")
      .append(raw(kBlack))
      .append(" (")
      .append(raw(kEvent));
  if (slots_[kDate] && !slots_[kDate]->empty()) issue.desc.append(", ").append(*slots_[kDate]);
  issue.desc.append(")");
  issue.issue_class = issue_class;
  issue.action = "dropped";
  issue.ply = ply;
}

}  // namespace tavrik
