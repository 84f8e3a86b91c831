/*
 * Turns the records of a FixtureDatabase into classic part files, 2CB part files and PGN text.
 * Each part builder walks the records once, growing index, game and note data side by side, and
 * writes the player names afterwards, when all of them are known. The loose and archive writers
 * only wrap finished parts, so both forms of a database hold the same bytes. Note keys count moves
 * in builder order, and each form maps them to its own numbering. fixture_pgn uses none of the
 * parts: it replays the moves on a board.
 */
#include "support/chessbase/import_fixture.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <tuple>

#include "chess/board.h"
#include "notation/san_writer.h"
#include "support/archive/cbv_writer.h"
#include "support/archive/zip_writer.h"
#include "support/chessbase/cba_writer.h"
#include "support/chessbase/classic_database_writer.h"
#include "support/chessbase/classic_game_writer.h"
#include "support/chessbase/entity_file_writer.h"
#include "support/chessbase/guiding_text_writer.h"
#include "support/chessbase/twocb_bytes.h"
#include "support/chessbase/twocb_files.h"
#include "support/chessbase/twocb_stream_writer.h"
#include "support/files.h"
#include "support/richtext/style_blob_writer.h"

namespace tavrik::test {

namespace {

using Bytes = std::vector<uint8_t>;

// Player numbers in order of first appearance.
class PlayerTable {
 public:
  uint32_t number(const std::string& name) {
    // emplace leaves a known name alone, so A, B, A gives 0, 1, 0. The number is also the name's
    // index in names_, which lets the callers write the names in that order as records.
    const auto [it, added] = numbers_.emplace(name, static_cast<uint32_t>(names_.size()));
    if (added) names_.push_back(name);
    return it->second;
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::map<std::string, uint32_t> numbers_;
  std::vector<std::string> names_;
};

std::vector<GameItem> items_of(const FixtureGame& g) {
  std::vector<GameItem> items = game_items(g.moves);
  // No items from non-empty text counts as bad input, while empty text is a valid game without
  // moves.
  if (items.empty() && !g.moves.empty()) throw std::runtime_error("bad fixture moves: " + g.moves);
  return items;
}

// The rich-text characters and style blob of a plain body.
std::pair<Bytes, Bytes> rich_text_of(const FixtureText& t) {
  RichDocument doc;
  doc.blob.style(1, StyleFields().set_font("Arial").set_size(20));
  doc.add(t.body, 1);
  if (t.picture) doc.add_object(1, {{23, u16_string(std::to_string(*t.picture))}});
  doc.paragraph_end(1);
  // The characters stay as they are in the broken case, so only the styles are bad.
  Bytes styles = t.broken_styles ? Bytes{0x55, 0x55, 0x55} : doc.blob.bytes();
  return {doc.text, styles};
}

// The classic move file numbers a game's moves in its stream order, where a position with
// alternatives holds the main continuation bracketed first, each further alternative but
// the last bracketed, and the last one unbracketed. Gives, for each builder-order key
// (1, 2, ...), the stream-order key.
std::vector<uint32_t> classic_keys(const std::vector<GameItem>& items) {
  // One position of the game tree, named by the move that leads to it.
  struct Node {
    std::vector<size_t> children;  // main first
    uint32_t builder_key = 0;
  };
  std::vector<Node> nodes(1);  // the start position
  // cur is the position reached, prev the one before the last move. An alternative replaces that
  // last move, so a bracket goes back to prev.
  size_t cur = 0, prev = 0;
  std::vector<std::pair<size_t, size_t>> saved;
  uint32_t key = 0;
  for (const GameItem& item : items) {
    if (item.kind == GameItem::kBegin) {
      saved.push_back({cur, prev});
      cur = prev;
    } else if (item.kind == GameItem::kEnd) {
      // Returns to the line that was left, so the next move continues it and a second bracket
      // starts from the same prev. Brackets must balance, as this needs a saved entry.
      std::tie(cur, prev) = saved.back();
      saved.pop_back();
    } else {
      // Children are held as indices because this push_back may move the nodes.
      nodes.push_back({{}, ++key});
      nodes[cur].children.push_back(nodes.size() - 1);
      prev = cur;
      cur = nodes.size() - 1;
    }
  }
  // Slot 0 belongs to no move and stays 0, so builder keys index the result directly.
  std::vector<uint32_t> stream(key + 1, 0);
  uint32_t next = 0;
  // Depth first in stream order: every child line in turn, each to its end.
  auto visit = [&](auto&& self, size_t position) -> void {
    for (size_t child : nodes[position].children) {
      stream[nodes[child].builder_key] = ++next;
      self(self, child);
    }
  };
  // For "e2e4 ( d2d4 ) c7c5" the builder keys are 1, 2, 3. The walk meets e2e4, then c7c5 below
  // it, then d2d4, so the result is {0, 1, 3, 2}.
  visit(visit, 0);
  return stream;
}

}  // namespace

size_t FixtureDatabase::game_count() const {
  size_t n = 0;
  for (const FixtureRecord& r : records) n += r.game ? 1 : 0;
  return n;
}

PartFiles classic_parts(const FixtureDatabase& db) {
  ClassicDatabaseWriter w;
  CbaWriter cba;
  PlayerTable players;
  for (const FixtureRecord& r : db.records) {
    if (r.game) {
      const FixtureGame& g = *r.game;
      // Default options: mode 0, the standard start and a closing end marker.
      std::optional<Bytes> record = cbg_game_record(items_of(g), {});
      if (!record) throw std::runtime_error("fixture game not writable: " + g.moves);
      // Changed after encoding, so the rest of the record, its moves included, stays as written.
      if (g.undecodable) (*record)[0] = 0x3F;  // an encoding mode that does not exist
      CbhEntry e;
      e.white = players.number(g.white);
      e.black = players.number(g.black);
      e.tournament = 0;
      e.result = g.result;
      e.recorded_moves = g.recorded_moves;
      e.packed_date = db.year << 9;
      std::vector<CbaItem> items;
      const std::vector<uint32_t> keys = classic_keys(items_of(g));
      for (const FixtureNote& n : g.notes) {
        // Moves are numbered from 0 in stream order: key 2 in the example of classic_keys has
        // stream key 3 and becomes move 2. A key past the last move makes at() throw.
        const uint32_t move = n.key == 0 ? kCbaGameStart : keys.at(n.key) - 1;
        if (!n.before.empty()) items.push_back({move, 130, cba_text_payload(0, n.before)});
        if (!n.after.empty()) items.push_back({move, 2, cba_text_payload(0, n.after)});
        if (n.nag != 0) items.push_back({move, 3, {n.nag, 0, 0}});
        if (!n.quotation.empty()) items.push_back({move, 19, n.quotation});
      }
      if (!items.empty()) e.cba_offset = cba.add(items);
      w.add(e, *record);
    } else if (r.text) {
      const FixtureText& t = *r.text;
      Bytes data;
      if (t.html) {
        data = guiding_text_record(3, {{0, text_bytes(t.title)}}, {{0, text_bytes(t.body), {}}});
      } else {
        auto [chars, styles] = rich_text_of(t);
        data = guiding_text_record(1, {{0, text_bytes(t.title)}}, {{0, chars, styles}});
      }
      CbhEntry e;
      // Texts name their tournament in a field of their own; 0 is the single record added to cbt
      // below.
      e.text_tournament = 0;
      w.add(e, data);
    } else {
      // A deleted record still gets an entry, so later records keep their numbers.
      CbhEntry e;
      e.flags = 0;
      w.add(e, {});
    }
  }
  EntityFileWriter cbp(58);
  // Adding the names in table order makes each record number equal the player number already
  // stored in the entries.
  for (const std::string& name : players.names()) cbp.put_text(cbp.add(), 0, name);
  EntityFileWriter cbt(100);
  const uint32_t t = cbt.add();
  cbt.put_text(t, 0, db.event);
  cbt.put_text(t, 40, db.site);
  // The same packing as packed_date above: year 2024 gives 1036288, with the low nine bits zero.
  cbt.put_le_u32(t, 70, db.year * 512);
  // The index goes first because write_loose_parts returns the path of the front part.
  return {{"cbh", w.cbh()},
          {"cbg", w.cbg()},
          {"cba", cba.bytes()},
          {"cbp", cbp.bytes()},
          {"cbt", cbt.bytes()}};
}

PartFiles twocb_parts(const FixtureDatabase& db) {
  using namespace twocb;
  Bytes games(4, 0);  // no record at offset 0
  Bytes notes(4, 0);
  PlayerTable players;
  std::vector<Bytes> titles;
  std::vector<IndexRecord> index;
  for (const FixtureRecord& r : db.records) {
    IndexRecord rec;
    if (r.game) {
      const FixtureGame& g = *r.game;
      rec.kind = 1;
      // Taken before the record is written, so it is the size of what stands before it; the first
      // record gets 4.
      rec.data_offset = games.size();
      std::vector<uint16_t> words = standard_start();
      for (uint16_t w : stream_words(items_of(g), chess::Board::startpos())) words.push_back(w);
      // Replaces the whole word stream, moves included; the frame is still built around it as
      // usual.
      if (g.undecodable) words = {7, 7};  // no known start
      put_bytes(games, frame(words_to_bytes(words)));
      rec.white = players.number(g.white);
      rec.black = players.number(g.black);
      rec.tournament = 0;
      rec.annotator = 0;  // none
      rec.source = 1ULL << 40;
      rec.white_team = rec.black_team = 1ULL << 40;
      rec.result = g.result;
      rec.recorded_moves = g.recorded_moves;
      rec.date = db.year << 9;
      rec.annotations = 1ULL << 40;  // past the file: no annotations
      std::vector<AnnotationGroup> groups;
      for (const FixtureNote& n : g.notes) {
        AnnotationGroup group;
        // Builder order is kept here, with no mapping like classic_keys: key 2 becomes 1, and key
        // 0 becomes -1, the start of the game. The cast makes the subtraction signed.
        group.move = static_cast<int32_t>(n.key) - 1;
        if (!n.before.empty()) group.items.push_back(text_item(true, 0, n.before));
        if (!n.after.empty()) group.items.push_back(text_item(false, 0, n.after));
        if (n.nag != 0) group.items.push_back(symbols_item(n.nag, 0, 0));
        if (!n.quotation.empty())
          throw std::runtime_error("the fixture writes quotations in classic form only");
        groups.push_back(std::move(group));
      }
      // Only a game with notes trades the out-of-range offset for a real one.
      if (!groups.empty()) {
        rec.annotations = notes.size();
        put_bytes(notes, annotation_record(groups));
      }
    } else if (r.text) {
      if (!r.text->html) throw std::runtime_error("2CB texts are HTML");
      rec.kind = 3;
      rec.data_offset = games.size();
      put_bytes(games, text_record({{'*', r.text->body}}));
      rec.annotations = 0;  // the text's tournament
      // For a text this field is the index of its title in table 5, and annotations carries the
      // tournament instead. It must be read before the title is pushed.
      rec.tournament = titles.size();
      titles.push_back(lid_titles({{'*', r.text->title}}));
    } else {
      rec.kind = 0;
    }
    index.push_back(rec);
  }
  // Tables are found by position: 0 holds players, 1 the tournament and 5 the text titles. The
  // other three stay empty but keep their places.
  std::vector<LidTable> tables(6, LidTable{8, {}});
  tables[0].record_size = 64;
  for (const std::string& name : players.names()) tables[0].records.push_back(lid_person(name, ""));
  tables[1].record_size = 64;
  Bytes tail;
  put_le32(tail, db.year << 9);
  tables[1].records.push_back(lid_two_strings(db.site, db.event, tail));
  tables[5].record_size = 64;
  tables[5].records = titles;
  return {{"2cbh", index_file(0, 192, index)},
          {"2cbg", games},
          {"2cba", notes},
          {"2lid", lid_file(tables)}};
}

std::string write_loose_parts(const std::string& folder, const std::string& stem,
                              const PartFiles& parts) {
  // Does nothing when the folder is already there.
  std::filesystem::create_directories(folder);
  for (const auto& [ext, bytes] : parts) test::write_file(folder + "/" + stem + "." + ext, bytes);
  return folder + "/" + stem + "." + parts.front().first;
}

std::vector<uint8_t> cbv_bytes(const std::string& stem, const PartFiles& parts,
                               const PartFiles& extra) {
  std::vector<test::CbvMemberFields> members;
  auto add = [&](std::string name, const std::vector<uint8_t>& bytes) {
    members.push_back({std::move(name), test::cbv_stored_member(bytes), std::nullopt,
                       static_cast<int64_t>(bytes.size())});
  };
  for (const auto& [ext, bytes] : parts) add(stem + "." + ext, bytes);
  for (const auto& [name, bytes] : extra) add(name, bytes);
  return test::cbv_archive(140, members);
}

void write_2cbv_file(const std::string& path, const std::string& stem, const PartFiles& parts,
                     const PartFiles& extra) {
  std::vector<test::ZipMemberFields> members;
  for (const auto& [ext, bytes] : parts) members.push_back({stem + "." + ext, bytes});
  for (const auto& [name, bytes] : extra) members.push_back({name, bytes});
  test::write_zip(path, members);
}

std::string fixture_pgn(const FixtureDatabase& db) {
  std::string out;
  static constexpr const char* kResults[] = {"0-1", "1/2-1/2", "1-0", "*"};
  for (const FixtureRecord& r : db.records) {
    if (!r.game) continue;
    const FixtureGame& g = *r.game;
    // Codes 0 to 2 index the table directly; 3 and anything above give "*".
    const char* result = kResults[g.result < 3 ? g.result : 3];
    out += "[Event \"" + db.event + "\"]\n[Site \"" + db.site + "\"]\n[White \"" + g.white +
           "\"]\n[Black \"" + g.black + "\"]\n[Result \"" + result + "\"]\n\n";
    std::map<uint32_t, const FixtureNote*> notes;
    // Holds one note per key: a second note with the same key would replace the first here, while
    // the binary forms write both.
    for (const FixtureNote& n : g.notes) notes[n.key] = &n;
    if (auto it = notes.find(0); it != notes.end() && !it->second->before.empty()) {
      out += "{" + it->second->before + "} ";
    }
    // What a closing bracket restores: the position reached and the one before its last move.
    struct Line {
      chess::Board board, before;
    };
    std::vector<Line> saved;
    chess::Board board = chess::Board::startpos(), before = board;
    uint32_t key = 0;
    for (const GameItem& item : items_of(g)) {
      switch (item.kind) {
        // The continue statements go on with the item loop, so brackets add no key, and keys match
        // those of the notes.
        case GameItem::kBegin:
          saved.push_back({board, before});
          board = before;
          out += "( ";
          continue;
        case GameItem::kEnd:
          board = saved.back().board;
          before = saved.back().before;
          saved.pop_back();
          out += ") ";
          continue;
        case GameItem::kNull:
        case GameItem::kMove: break;
      }
      ++key;
      const uint32_t number = board.fullmove_number();
      // Every move carries its number, so nothing special is needed after a bracket: "e2e4 ( d2d4
      // ) c7c5" gives "1. e4 ( 1. d4 ) 1... c5".
      out += std::to_string(number) + (board.side_to_move() == chess::kWhite ? ". " : "... ");
      before = board;
      if (item.kind == GameItem::kNull) {
        board.play_null();
        out += "--";
      } else {
        // SAN is written from the position before the move, but its check or mate sign depends on
        // the one after. The move is therefore played on a copy, and board advances only once the
        // text is out.
        chess::Board after = board;
        after.play(item.move);
        MoveStatus status = MoveStatus::kNone;
        if (after.in_check())
          status = after.has_legal_move() ? MoveStatus::kCheck : MoveStatus::kMate;
        if (!move_to_san(board, item.move, status, out)) throw std::runtime_error("fixture SAN");
        board = after;
      }
      if (auto it = notes.find(key); it != notes.end()) {
        if (it->second->nag != 0) out += " $" + std::to_string(it->second->nag);
        if (!it->second->after.empty()) out += " {" + it->second->after + "}";
      }
      out += ' ';
    }
    // The result closes the movetext and matches the Result tag.
    out += std::string(result) + "\n\n";
  }
  return out;
}

FixtureForms write_all_forms(const std::string& folder, const FixtureDatabase& db) {
  FixtureForms f;
  const PartFiles classic = classic_parts(db);
  const PartFiles twocb = twocb_parts(db);
  // Also creates folder itself, as the parent of folder/classic, before Base.cbv is written into
  // it.
  f.classic = write_loose_parts(folder + "/classic", "Base", classic);
  f.cbv = folder + "/Base.cbv";
  test::write_file(f.cbv, cbv_bytes("Base", classic));
  f.twocb = write_loose_parts(folder + "/twocb", "Base", twocb);
  f.twocbv = folder + "/Base.2cbv";
  write_2cbv_file(f.twocbv, "Base", twocb);
  return f;
}

}  // namespace tavrik::test
