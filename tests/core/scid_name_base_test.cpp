// The SCID name-base readers: front coding over raw bytes, ids, field widths, old
// Latin-1 names, and damaged or short files.
#include <gtest/gtest.h>

#include "core/scid_test_support.h"
#include "support/files.h"
#include "scid/scid4_name_base.h"
#include "scid/scid5_name_base.h"

namespace tavrik {
namespace {

using namespace test;
using Names = std::vector<std::string>;

// A damaged record is an input error naming the file, unlike a header fault.
bool damaged(const Result<ScidNameBase>& r) {
  return r.status().code() == StatusCode::input_error &&
         r.status().message().starts_with("Damaged .sn4 file games.sn4: ");
}

TEST(ScidNameBase, Sn4RealFixture) {
  const Result<ScidNameBase> r = read_sn4(test::read_bytes(fixture("games.sn4")), "games.sn4");
  ASSERT_TRUE(r) << r.status().message();
  // Ids follow first use, while the records are stored sorted.
  EXPECT_EQ(r->players, (Names{"Alpha, Anna", "Beta, Bert", "Gamma, Greta", "Delta, Dirk",
                               "Epsilon, Eva", "Zeta, Zoe", "Loyd, Sam", "Eta, Emil", "Theta, Tom",
                               "Iota, Ida", "Kappa, Kai"}));
  EXPECT_EQ(r->events.size(), 8u);
  EXPECT_EQ(r->rounds, (Names{"2.1", "?", "3", "1", "-", "4", "5"}));
}

TEST(ScidNameBase, Sn4FrontCodingSharesRawBytesOfLatin1Names) {
  // Old SCID 4 bases hold Latin-1: the shared count is a count of raw bytes, so building a
  // name from the previous decoded name would cut "M\xfcller, " short by one byte.
  const Bytes file = sn4_file({{{0, "M\xfcller, A", 0}, {1, "M\xfcller, B", 8}, {2, "M\xfcllerova", 6}},
                               {{0, "Caf\xe9", 0}}});
  const Result<ScidNameBase> r = read_sn4(file, "games.sn4");
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->players, (Names{"Müller, A", "Müller, B", "Müllerova"}));
  EXPECT_EQ(r->events, (Names{"Café"}));

  // A shared count that ends inside a UTF-8 character still gives text (the cut byte is
  // read as Windows-1252).
  const Result<ScidNameBase> cut =
      read_sn4(sn4_file({{{0, "M\xc3\xbcller", 0}, {1, "M\xc3x", 2}}}), "games.sn4");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->players, (Names{"Müller", "MÃx"}));
}

TEST(ScidNameBase, Sn4SmithPairSharesSeven) {
  const Bytes file = sn4_file({{{0, "Smith, A", 0}, {1, "Smith, B", 7}}});
  // The second record: id 00 01, frequency, length 8, shared 7, the single byte 'B'.
  const Bytes tail(file.end() - 5, file.end());
  EXPECT_EQ(tail, (Bytes{1, 1, 8, 7, 'B'}));
  EXPECT_EQ(read_sn4(file, "games.sn4").value().players, (Names{"Smith, A", "Smith, B"}));
}

TEST(ScidNameBase, Sn4IdsOutOfOrderDuplicatedAndOutOfRange) {
  // Id 5 is beyond the count of 3: read, not stored, and still the base of the next name.
  // Id 1 twice: the later record wins. Id 2 never appears: it stays empty.
  Bytes file = sn4_file({{{1, "Anand", 0}, {5, "Andersson", 2}, {1, "Andersen", 6}}}, {3, 0, 0, 0});
  const Result<ScidNameBase> r = read_sn4(file, "games.sn4");
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->players, (Names{"", "Andersen", ""}));
}

TEST(ScidNameBase, Sn4SharedCountBeyondPreviousNameSharesNothing) {
  // Hand-made second records after "Ab": length 3 with shared 5 is more than it holds.
  Bytes file = sn4_file({{{0, "Ab", 0}}}, {2, 0, 0, 0});
  put(file, {0, 1, 1, 3, 5, 'X', 'y', 'z'});
  const Result<ScidNameBase> shared_too_far = read_sn4(file, "games.sn4");
  // Shared 5 > length 3: the record cannot be read.
  EXPECT_TRUE(damaged(shared_too_far));
  Bytes fine = sn4_file({{{0, "Ab", 0}}}, {2, 0, 0, 0});
  put(fine, {0, 1, 1, 6, 3, 'X', 'y', 'z'});  // length 6, shared 3 > 2: nothing shared, "Xyz"
  const Result<ScidNameBase> r2 = read_sn4(fine, "games.sn4");
  ASSERT_TRUE(r2) << r2.status().message();
  EXPECT_EQ(r2->players, (Names{"Ab", "Xyz"}));
}

TEST(ScidNameBase, Sn4WidthsOfIdsAndFrequencies) {
  // Frequencies of 2 and 3 bytes per list; a count of 65536 makes that list's ids 3 bytes.
  const Bytes file = sn4_file({{{0, "P", 0, 300}}, {{0, "E", 0, 70000}}, {}, {}}, {1, 1, 0, 0}, {300, 70000, 1, 1});
  Result<ScidNameBase> r = read_sn4(file, "games.sn4");
  ASSERT_TRUE(r) << r.status().message();
  EXPECT_EQ(r->players, (Names{"P"}));
  EXPECT_EQ(r->events, (Names{"E"}));

  std::vector<Sn4Record> many;
  many.push_back({65535, "last", 0});
  std::vector<uint32_t> counts{0, 65536, 0, 0};
  Bytes big = sn4_file({{}, many}, counts);
  // The list claims 65536 records but holds one: the file is cut short.
  r = read_sn4(big, "games.sn4");
  EXPECT_TRUE(damaged(r));
  // With 65536 records present the reader uses 3-byte ids.
  many.clear();
  for (uint32_t i = 0; i < 65536; ++i) many.push_back({i, i == 0 ? "a" : "a", i == 0 ? 0u : 1u});
  r = read_sn4(sn4_file({{}, many}, counts), "games.sn4");
  ASSERT_TRUE(r) << r.status().message();
  ASSERT_EQ(r->events.size(), 65536u);
  EXPECT_EQ(r->events[65535], "a");
}

TEST(ScidNameBase, Sn4HeaderFaultsAndDamage) {
  EXPECT_EQ(read_sn4(Bytes(35, 0), "games.sn4").status().message(),
            ".sn4 file too small for header");
  Bytes wrong = sn4_file({});
  wrong[7] = '!';
  EXPECT_EQ(read_sn4(wrong, "games.sn4").status().message(), ".sn4 magic mismatch");
  EXPECT_EQ(read_sn4(wrong, "games.sn4").status().code(), StatusCode::input_error);

  const Bytes good = sn4_file({{{0, "Alpha", 0}, {1, "Alpine", 3}}, {{0, "Event", 0}}});
  ASSERT_TRUE(read_sn4(good, "games.sn4"));
  // Every cut inside the records is damage, never a crash or a short list.
  for (size_t cut = 36; cut < good.size(); ++cut) {
    const Result<ScidNameBase> r =
        read_sn4(std::span<const uint8_t>(good.data(), cut), "games.sn4");
    EXPECT_TRUE(damaged(r)) << cut;
  }
  // Counts that the file cannot hold are refused before any list is made.
  const Result<ScidNameBase> huge =
      read_sn4(sn4_file({}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}), "games.sn4");
  EXPECT_TRUE(damaged(huge)) << huge.status().message();
}

TEST(ScidNameBase, Sn5KindsIdsAndEnd) {
  Bytes file;
  put_sn5(file, 0, "Carlsen, M");
  put_sn5(file, 1, "Tata Steel");
  put_sn5(file, 5, "ignored");  // kinds 4 to 7 take no id
  put_sn5(file, 0, "Caruana, F");
  put_sn5(file, 2, "Wijk aan Zee");
  put_sn5(file, 3, "1");
  put_sn5(file, 0, "\xc3\xa9l\xe8ve");  // UTF-8 é, then a Latin-1 è
  ScidNameBase n = read_sn5(file);
  EXPECT_EQ(n.players, (Names{"Carlsen, M", "Caruana, F", "élève"}));
  EXPECT_EQ(n.events, (Names{"Tata Steel"}));
  EXPECT_EQ(n.sites, (Names{"Wijk aan Zee"}));
  EXPECT_EQ(n.rounds, (Names{"1"}));

  Bytes small;
  put(small, {0x21, 'T', 'e', 's', 't', 0x24, 'd', 'r', 'o', 'p'});
  n = read_sn5(small);
  EXPECT_EQ(n.events, (Names{"Test"}));
  EXPECT_TRUE(n.players.empty() && n.sites.empty() && n.rounds.empty());
}

TEST(ScidNameBase, Sn5StopsAtARecordPastTheEnd) {
  Bytes file;
  put_sn5(file, 0, "First");
  put_sn5(file, 0, "Second");
  for (size_t cut = 0; cut <= file.size(); ++cut) {
    const ScidNameBase n = read_sn5(std::span<const uint8_t>(file.data(), cut));
    const size_t expected = cut < 6 ? 0 : cut < file.size() ? 1 : 2;
    EXPECT_EQ(n.players.size(), expected) << cut;
  }
  // A number of eleven groups, or one too large for 64 bits, ends the list.
  Bytes endless(11, 0xFF);
  endless.push_back(0);
  EXPECT_TRUE(read_sn5(endless).players.empty());
  Bytes overflow(9, 0x80);
  overflow.push_back(0x02);
  EXPECT_TRUE(read_sn5(overflow).players.empty());
  Bytes huge_length(9, 0xFF);
  huge_length.push_back(0x01);  // the largest 64-bit number: a name past any file's end
  put_text(huge_length, "abc");
  EXPECT_TRUE(read_sn5(huge_length).players.empty());
}

}  // namespace
}  // namespace tavrik
