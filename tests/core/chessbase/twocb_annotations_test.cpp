// 2CB annotation records: every item type through the fold, move groups and keys, the
// warning for damage with the items before it kept, and a truncation sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "chessbase/twocb/annotations.h"
#include "notation/pgn_command.h"
#include "support/chessbase/twocb_files.h"

namespace tavrik::chessbase {
namespace {

using namespace test::twocb;

// Key by key, in key order: commands, comment, starting comment, NAGs.
std::string render(const std::optional<GameAnnotations>& a) {
  // Absent annotations give "none", while a present but empty set gives an empty string, so the
  // two stay distinct in a comparison.
  if (!a) return "none";
  std::string out;
  if (a->time_control) out += "tc=" + *a->time_control + ";";
  if (a->white_clock) out += "wclk=" + std::to_string(*a->white_clock) + ";";
  if (a->black_clock) out += "bclk=" + std::to_string(*a->black_clock) + ";";
  // Pointers to the entries go through a std::map so that the text comes out in ascending key
  // order, whatever order by_move itself iterates in.
  std::map<AnnotationKey, const MoveAnnotation*> keys;
  for (const auto& [k, m] : a->by_move) keys[k] = &m;
  for (const auto& [k, m] : keys) {
    out += std::to_string(k) + ":" + render_commands(m->commands);
    if (m->comment) out += "|c=" + *m->comment;
    if (m->starting_comment) out += "|s=" + *m->starting_comment;
    if (m->nags) {
      out += "|n=";
      for (uint8_t n : *m->nags) out += std::to_string(n) + ",";
    }
    out += ";";
  }
  return out;
}

// The encoded bytes sit in a static buffer, so they outlive this call and last until the next one
// overwrites them. The tests finish with one result before they read the next record. With
// terminate set to false the record ends right after its last item.
TwoCbAnnotationRead read(const std::vector<AnnotationGroup>& groups, bool terminate = true) {
  static Bytes keep;
  keep = annotation_record(groups, terminate);
  return twocb_game_annotations(keep);
}

TEST(TwoCbAnnotations, EmptyRecordsAndMissingFrames) {
  const TwoCbAnnotationRead empty = read({});
  EXPECT_FALSE(empty.annotations);
  EXPECT_FALSE(empty.warning);

  // Group -1 speaks for the whole game rather than for a move. Clock values are hundredths of a
  // second: 6000 / 100 gives wclk=60.
  Bytes file = annotation_record({{-1, {clock_item(true, 6000)}}});
  EXPECT_EQ(render(twocb_read_annotations(file, 0).annotations), "wclk=60;");
  EXPECT_FALSE(twocb_read_annotations(file, file.size()).annotations);  // past the end: nothing, silently
  EXPECT_FALSE(twocb_read_annotations(file, file.size()).warning);
  file[0] ^= 1;  // no magic
  EXPECT_FALSE(twocb_read_annotations(file, 0).annotations);
  EXPECT_FALSE(twocb_read_annotations({}, 0).annotations);
}

TEST(TwoCbAnnotations, GroupsGiveTheirKeys) {
  // Group n becomes key n + 1, so group 4 shows up under key 5 and group 0 under key 1, sorted by
  // render although the record stores 4 first. Clocks drop the fraction: 6099 hundredths become 60
  // seconds, and 372500 become 3725 seconds, printed as 1:02:05. The zero among the symbols gives
  // no NAG, which leaves 1 and 14.
  const TwoCbAnnotationRead r = read({{-1, {clock_item(true, 6099), clock_item(false, 12000)}},
                                    {4, {clock_item(true, 3725 * 100)}},
                                    {-5, {symbols_item(1, 0, 0)}},  // names no move: inert
                                    {0, {symbols_item(1, 0, 14)}}});
  EXPECT_FALSE(r.warning);
  EXPECT_EQ(render(r.annotations), "wclk=60;bclk=120;1:|n=1,14,;5:[%clk 1:02:05];");
}

TEST(TwoCbAnnotations, EveryItemType) {
  QuotationBytes q;
  q.white_last = "Doe";
  q.white_first = "Jane";
  q.black_last = " Roe ";
  q.event = "Open";
  // The date packs the day into the low 5 bits, the month into the next 4 and the year above them,
  // so this value reads back as 1999.03.07.
  q.date = 1999u << 9 | 3u << 5 | 7u;
  q.white_elo = 2400;
  q.eco = 128 * 2;  // A01
  q.result = 2;
  q.round = 4;
  // A square is file * 8 + rank, both from 0: 0x21 is 33 = 4 * 8 + 1, thus e2, and 0x36 is 54 = 6
  // * 8 + 6, thus g7.
  q.moves = {{0x21, 0x23}, {0x36, 0x34}};  // e2e4 g7g5
  // The second quotation uses the long block and has no first name for White. It must give the
  // same command, with "Doe" and no dangling comma.
  QuotationBytes q_long = q;
  q_long.long_block = true;
  q_long.white_first.clear();
  // Some items are here to show that they add nothing and still do not stop the reader: the link
  // with an empty address and types 8, 32, 35, 37 and 38 leave no trace in the expected text, and
  // no warning either. Squares in types 4, 5 and 21 count from 1, so 28 means index 27 = 3 * 8 +
  // 3, which is d4.
  const TwoCbAnnotationRead r = read({
      {0,
       {text_item(false, 0, "after"), text_item(true, 1, "vorher"), symbols_item(0, 3, 0),
        length_item(4, {2, 9, 4, 1, 5, 2}), length_item(5, {7, 13, 29}), AnnotationItemBytes{7, {0, 5, 4, 1}},
        AnnotationItemBytes{8, {1, 2, 3, 4}}, type9_item(1), type9_item(2), AnnotationItemBytes{20, {0}},
        length_item(21, {0}), length_item(21, {0, 28}), AnnotationItemBytes{24, {2}},
        web_link_item("https://x.org", "site"), web_link_item("", "no url"),
        AnnotationItemBytes{32, {0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}}, eval_item(-35, 0, 0), eval_item(3, 1, 12),
        AnnotationItemBytes{34, {0x09, 0x20, 0, 0}}, AnnotationItemBytes{35, {1, 2, 3, 4}},
        AnnotationItemBytes{37, {1, 2, 3, 4}}, AnnotationItemBytes{38, {0, 1, 0, 0, 0, 'z'}}}},
      {1,
       {time_control_item({720000, 0, 40}, {180000, 3000, 0}, {50, 0, 0}), quotation_item(q),
        quotation_item(q_long)}},
  });
  EXPECT_FALSE(r.warning) << *r.warning;
  // The time control is stored in group 1 but comes out at game level, ahead of the keys. Its
  // first stage is 720000 hundredths for 40 moves, hence 40/7200, and its second is 1800 seconds
  // plus 30. The third holds 50 hundredths, less than a whole second, and is missing from the
  // result. A lone text in language 1 carries no language tag.
  EXPECT_EQ(render(r.annotations),
            "tc=40/7200:1800+30;"
            "1:[%csl Gb1,Ra1] [%cal Bb5d5] [%emt 1:04:05] [%diag pawn] [%diag path d4] [%crit middlegame] "
            "[%link url=\"https://x.org\" label=\"site\"] [%eval -0.35] [%eval #3,12] [%keyword best,novelty,tactical-blunder]"
            "|c=after|s=vorher|n=3,;"
            "2:[%game white=\"Doe,Jane\" black=\"Roe\" event=\"Open\" date=\"1999.03.07\" round=\"4\" eco=\"A01\" "
            "whiteElo=\"2400\" 1.e4 g5 1-0] "
            "[%game white=\"Doe\" black=\"Roe\" event=\"Open\" date=\"1999.03.07\" round=\"4\" eco=\"A01\" "
            "whiteElo=\"2400\" 1.e4 g5 1-0];");
}

TEST(TwoCbAnnotations, LanguageNumbers) {
  // One text alone stays untagged whatever its language, as "de" shows. With two, each gets a tag,
  // and numbers 7 and 40 both become "all". English is printed first although it was stored
  // second, while "forty" and "el" keep their stored order.
  const TwoCbAnnotationRead r = read({{0, {text_item(false, 1, "de")}},
                                    {1, {text_item(false, 7, "seven"), text_item(false, 0, "en")}},
                                    {2, {text_item(false, 40, "forty"), text_item(false, 18, "el")}}});
  EXPECT_EQ(render(r.annotations),
            "1:|c=de;2:|c=[%lang en] en [%lang all] seven;3:|c=[%lang all] forty [%lang el] el;");
}

TEST(TwoCbAnnotations, DamageWarnsAndKeepsWhatCameBefore) {
  // Type 6 stops the reader in the middle of group 1. The symbol 2 before it is kept under key 2,
  // but symbol 3 after it is lost, because reading does not resume behind an item that was not
  // understood.
  const TwoCbAnnotationRead unknown =
      read({{0, {symbols_item(1, 0, 0)}}, {1, {symbols_item(2, 0, 0), AnnotationItemBytes{6, {}}, symbols_item(3, 0, 0)}}});
  EXPECT_EQ(unknown.warning, "warning: 2cba record: item type 0x0006 is unknown or malformed; rest of the record skipped");
  EXPECT_EQ(render(unknown.annotations), "1:|n=1,;2:|n=2,;");

  const TwoCbAnnotationRead unterminated = read({{0, {symbols_item(1, 0, 0)}}}, false);
  EXPECT_EQ(unterminated.warning,
            "warning: 2cba record: truncated before the terminator; rest of the record skipped");
  EXPECT_EQ(render(unterminated.annotations), "1:|n=1,;");

  // The damaged item is the first one, so nothing was gathered before it: the warning comes with
  // no annotations at all.
  const TwoCbAnnotationRead bad_variant = read({{0, {type9_item(3)}}});
  EXPECT_EQ(bad_variant.warning,
            "warning: 2cba record: item type 0x0009 is unknown or malformed; rest of the record skipped");
  EXPECT_FALSE(bad_variant.annotations);

  // Squares: (2, 9) is green b1, (4, 1) red a1, colour 5 is invalid; arrow (7, 13, 29)
  // is blue b5-d5.
  // A length that runs past the frame, also one that would wrap when added in 32 bits.
  for (uint32_t length : {100u, 0xFFFFFFF0u}) {
    // The body holds the 4-byte length and no squares after it, so both lengths claim data that is
    // not there. Symbol 5, read earlier in the same group, must survive.
    AnnotationItemBytes squares{4, {}};
    put_le32(squares.body, length);
    const TwoCbAnnotationRead r = read({{0, {symbols_item(5, 0, 0), squares}}});
    EXPECT_EQ(r.warning, "warning: 2cba record: item type 0x0004 is unknown or malformed; rest of the record skipped");
    EXPECT_EQ(render(r.annotations), "1:|n=5,;");
  }
}

TEST(TwoCbAnnotations, EmbeddedGameLengthsAreBounded) {
  QuotationBytes q;
  q.white_last = "Doe";
  q.moves = {{0x21, 0x23}};
  // This well-formed quotation is the template that the loop below damages in one field at a time.
  const AnnotationItemBytes good = quotation_item(q);
  // The two skipped runs (u32 length x, then y) and the move count: values that wrap a
  // 32-bit sum, or that run just past the item.
  const size_t x_at = good.body.size() - 4 - 5 - 4 - 29 - 1 - 4 - 5 - 2 - 4;  // before "xx"
  // The offsets are counted back from the end of the item, so a change in the layout that
  // quotation_item writes would shift them. The two assertions stop the test before it overwrites
  // some other field: the run length must be 2, the count 1.
  ASSERT_EQ(good.body[x_at], 2);
  const size_t count_at = good.body.size() - 4 - 5 - 4;
  ASSERT_EQ(good.body[count_at], 1);
  // A move takes 5 bytes, and 0x33333334 * 5 is 2^32 + 4, which 32-bit arithmetic would shorten to
  // a harmless looking 4. A count of 2 needs 10 bytes where 9 are left behind the count.
  for (auto [at, value] : {std::pair<size_t, uint32_t>{x_at, 0xFFFFFFFFu}, {x_at, 0xFFFFFFF0u},
                           {count_at, 0x33333334u}, {count_at, 0xFFFFFFFFu}, {count_at, 2}}) {
    AnnotationItemBytes bad = good;
    set_le32(bad.body, at, value);
    const TwoCbAnnotationRead r = read({{0, {symbols_item(4, 0, 0)}}, {1, {bad}}});
    EXPECT_EQ(r.warning, "warning: 2cba record: item type 0x0013 is unknown or malformed; rest of the record skipped")
        << at << " " << value;
    // The group with the damaged quotation leaves no entry for key 2, not even an empty one.
    EXPECT_EQ(render(r.annotations), "1:|n=4,;");
  }
  // The 29-byte block cut before its byte 26.
  AnnotationItemBytes cut = good;
  cut.body.resize(count_at - 29 + 20);
  // The record has no terminator, so no later bytes can stand in for the missing end of the block.
  const TwoCbAnnotationRead r = read({{0, {cut}}}, false);
  EXPECT_EQ(r.warning, "warning: 2cba record: item type 0x0013 is unknown or malformed; rest of the record skipped");
}

TEST(TwoCbAnnotations, TruncationSweepKeepsAPrefix) {
  QuotationBytes q;
  q.white_last = "Doe";
  q.moves = {{0x21, 0x23}};
  std::vector<AnnotationGroup> groups;
  const std::vector<AnnotationItemBytes> items = {
      text_item(false, 0, "text"), symbols_item(1, 0, 0), length_item(4, {2, 9}), length_item(5, {7, 13, 29}),
      AnnotationItemBytes{7, {0, 5, 4, 1}}, type9_item(2), quotation_item(q), AnnotationItemBytes{20, {0}},
      length_item(21, {0, 28}), clock_item(true, 500), AnnotationItemBytes{24, {3}}, web_link_item("u", "l"),
      eval_item(10, 0, 3), AnnotationItemBytes{34, {1, 0, 0, 0}}, time_control_item({9000, 0, 0}, {}, {}),
      AnnotationItemBytes{38, {0, 1, 0, 0, 0, 'z'}}};
  // Each item gets a group of its own, so item i can only show under key i + 1 and a lost item
  // cannot hide behind another one with the same key.
  for (size_t i = 0; i < items.size(); ++i) groups.push_back({static_cast<int32_t>(i), {items[i]}});
  const Bytes full = annotation_record(groups);
  const std::optional<GameAnnotations> whole = twocb_game_annotations(full).annotations;
  ASSERT_TRUE(whole);
  // The rendering of each key alone, to compare a cut record key by key.
  std::map<AnnotationKey, std::string> per_key;
  for (const auto& [k, m] : whole->by_move) per_key[k] = render_commands(m.commands) + "|" + m.comment.value_or("");
  size_t previous = 0;
  // The frame's header takes 26 bytes, so the sweep starts with an empty payload. It stops one
  // byte short of the full record, which means that the terminator is never complete and a warning
  // is due at each cut.
  for (size_t cut = 26; cut < full.size(); ++cut) {
    Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    // The payload length at offset 8 is rewritten to match the cut. Otherwise the frame would
    // promise more bytes than it has, and the sweep would test the frame check instead of the item
    // reader.
    set_le32(part, 8, static_cast<uint32_t>(cut - 26));
    const TwoCbAnnotationRead r = twocb_game_annotations(part);
    ASSERT_TRUE(r.warning) << cut;
    size_t keys = 0;
    if (r.annotations) {
      AnnotationKey last = 0;
      for (const auto& [k, m] : r.annotations->by_move) {
        ASSERT_TRUE(per_key.count(k)) << cut;
        // An item that was cut must be missing, not shortened: "te" in place of "text" would fail
        // here.
        EXPECT_EQ(render_commands(m.commands) + "|" + m.comment.value_or(""), per_key[k]) << cut;
        // The highest key is tracked with max because the loop does not rely on by_move being
        // ordered.
        last = std::max(last, k);
        ++keys;
      }
      // A prefix: every key of the whole record up to the last one read is there.
      for (const auto& [k, text] : per_key) {
        if (k <= last) {
          ASSERT_TRUE(r.annotations->by_move.count(k)) << cut << " key " << k;
        }
      }
    }
    // A longer cut may never yield fewer keys than a shorter one.
    EXPECT_GE(keys, previous) << cut;
    previous = keys;
  }
}

TEST(TwoCbAnnotations, Helpers) {
  EXPECT_EQ(coordinate_moves(std::vector<uint8_t>{0x21, 0x23}, 2), std::vector<std::string>{"e2e4"});
  // The low six bits of both bytes are the squares: 0x66 & 0x3F is 38, e7, and 0x27 is 39, e8. The
  // top bits choose the promotion piece, so 0x27 and 0x67 name the same square but give a queen
  // and a knight. The moves start five bytes apart, and the last 0x66 has no destination byte and
  // adds no move.
  EXPECT_EQ(coordinate_moves(std::vector<uint8_t>{0x66, 0x27, 0, 0, 0, 0x66, 0x67, 0, 0, 0, 0x66}, 5),
            (std::vector<std::string>{"e7e8q", "e7e8n"}));
  EXPECT_EQ(join_with_comma(" a ", ""), "a");
  EXPECT_EQ(join_with_comma("", "b"), "b");
  EXPECT_EQ(join_with_comma("Doe", "Jane"), "Doe,Jane");
  EXPECT_EQ(join_with_comma(" ", "\t"), "");

  // The length byte counts the closing zero, so 4 covers "abc" and its 0. The text drops that
  // zero, and next is 0 + 1 + 4 = 5. A length of 0 at offset 5 is a valid empty string, whereas
  // the 2 at offset 6 has nothing behind it.
  const std::vector<uint8_t> s = {4, 'a', 'b', 'c', 0, 0, 2};
  const auto first = read_length_byte_string(s, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "abc");
  EXPECT_EQ(first->next, 5u);
  const auto empty = read_length_byte_string(s, 5);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->text, "");
  EXPECT_EQ(empty->next, 6u);
  EXPECT_FALSE(read_length_byte_string(s, 6));  // runs past the end
  EXPECT_FALSE(read_length_byte_string(s, 7));
  EXPECT_FALSE(read_length_byte_string(s, 100));
}

}  // namespace
}  // namespace tavrik::chessbase
