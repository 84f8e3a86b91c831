// 2CB guiding texts: the record's error texts in order, HTML and legacy slots, language
// sorting of versions and titles, and the Base64 search-mask link rewrite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chessbase/twocb/text_record.h"
#include "support/chessbase/twocb_files.h"

namespace tavrik::chessbase {
namespace {

using namespace test::twocb;

// Exactly 97 bytes long; LegacyText passes that number as a literal span size, so a change here
// must be made there too.
const std::string kHead =
    "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n</head>\n<body>\n";

Result<TextRecord> text(const Bytes& frame, const std::vector<TextTitle>& titles = {}) {
  return twocb_text_record(frame, titles);
}

std::string rewrite(std::string_view s) {
  return rewrite_search_mask_links(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

// Each step damages a copy of a valid record by patching fields at fixed offsets: payload magic at
// 24, payload length at 28, slot count at 32 and the first slot's length at 40. The messages
// depend on the order of the checks, so a reordering in the reader shows up here.
TEST(TwoCbTextRecord, ErrorsInTheirOrder) {
  Bytes good = text_record({{'*', kHead + "x"}});
  ASSERT_TRUE(text(good).is_ok());

  Bytes no_magic = good;
  no_magic[0] = 0;
  EXPECT_EQ(text(no_magic).status().message(), "2CBH text: bad frame magic");
  EXPECT_EQ(text(frame(Bytes(6, 0))).status().message(), "2CBH text: truncated header");

  Bytes long_payload = good;
  // The length counts from offset 32, so the record's full size is 32 bytes too many.
  set_le32(long_payload, 28, static_cast<uint32_t>(good.size()));
  set_le32(long_payload, 24, 0);  // the bound is judged before the payload magic
  EXPECT_EQ(text(long_payload).status().message(), "2CBH text: payload runs past the record");
  Bytes wrapping = good;
  // The wrapped sum would be 16, which would pass a plain bounds check.
  set_le32(wrapping, 28, 0xFFFFFFF0u);  // 32 + P would wrap in 32 bits
  EXPECT_EQ(text(wrapping).status().message(), "2CBH text: payload runs past the record");

  Bytes bad_magic = good;
  set_le32(bad_magic, 24, 0x51001);
  EXPECT_EQ(text(bad_magic).status().message(), "2CBH text: bad payload magic");

  Bytes p3 = good;
  // The slot count takes four bytes, so a payload of three cannot hold it.
  set_le32(p3, 28, 3);
  EXPECT_EQ(text(p3).status().message(), "2CBH text: truncated slot count");

  Bytes two_slots = text_record({{'*', "abc"}});
  // Only one slot is stored, so slot 0 reads well and the failure is reported for slot 1, counted
  // from zero.
  set_le32(two_slots, 32, 2);
  EXPECT_EQ(text(two_slots).status().message(), "2CBH text: slot 1 truncated");
  Bytes long_slot = text_record({{'*', "abc"}});
  // One byte more than "abc" supplies.
  set_le32(long_slot, 40, 4);
  EXPECT_EQ(text(long_slot).status().message(), "2CBH text: slot 0 runs past the payload");
  Bytes huge_slot = text_record({{'*', "abc"}});
  set_le32(huge_slot, 40, 0xFFFFFFFCu);
  EXPECT_EQ(text(huge_slot).status().message(), "2CBH text: slot 0 runs past the payload");
}

TEST(TwoCbTextRecord, HtmlVersionsSortedByLanguage) {
  // Stored codes are mapped before sorting: '*' becomes 0 and '5' becomes 1, which puts English
  // ahead of the German slot stored first. The slot with code 999 and the empty one yield no
  // version.
  auto r = text(text_record({{'5', kHead + "Deutsch\n"}, {'*', kHead + "English"}, {999, kHead + "gone"},
                             {'g', ""}}));
  ASSERT_TRUE(r.is_ok());
  EXPECT_TRUE(r->html);
  ASSERT_EQ(r->versions.size(), 2u);
  EXPECT_EQ(r->versions[0].language, 0);
  EXPECT_EQ(r->versions[0].text, kHead + "English");
  EXPECT_EQ(r->versions[1].language, 1);
  EXPECT_TRUE(r->versions[1].rich.empty());
  EXPECT_TRUE(r->versions[1].styles.empty());

  // Trailing NULs go; bytes that are not UTF-8 are read as Windows-1252.
  auto mixed = text(text_record({{'*', kHead + "caf\xE9 \x80" + std::string(3, '\0')}}));
  ASSERT_TRUE(mixed.is_ok());
  // 0xE9 becomes é and 0x80 becomes the euro sign; Latin-1 would give a control character for
  // 0x80, so this byte tells the two encodings apart.
  EXPECT_EQ(mixed->versions[0].text, kHead + "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(TwoCbTextRecord, LegacyText) {
  // A language-0 slot with data makes every slot legacy text.
  auto zero = text(text_record({{'*', kHead + "caf\xE9"}, {0, "plain"}}));
  ASSERT_TRUE(zero.is_ok());
  ASSERT_EQ(zero->versions.size(), 2u);
  EXPECT_EQ(zero->versions[0].text, kHead + "caf\xC3\xA9");
  // Code 0 comes out as language 7 and so sorts after '*'.
  EXPECT_EQ(zero->versions[1].language, 7);

  // The bare head counts as an empty document; 50 bytes without it are content.
  const std::vector<TextSlot> head_only = {{'*', std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(kHead.data()), 97)}};
  EXPECT_FALSE(text_has_content(head_only));
  const std::string fifty(50, 'a');
  const std::vector<TextSlot> short_slot = {{'*', std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(fifty.data()), 50)}};
  EXPECT_TRUE(text_has_content(short_slot));
  // No slot has code 0 here, yet the legacy mapping still applies: 0x9E turns into a diagram
  // marker, where Windows-1252 would give ž.
  auto legacy = text(text_record({{'*', "Text\x9E" " more"}}));
  ASSERT_TRUE(legacy.is_ok());
  EXPECT_EQ(legacy->versions[0].text, "Text[%diag] more");
}

TEST(TwoCbTextRecord, Titles) {
  // Three of these five drop out: 't', the title made only of NULs, and code 0, which is accepted
  // for a text slot but not for a title. 0x12A maps to language 0, so it sorts ahead of '5'
  // although stored after it.
  const std::vector<TextTitle> stored = {{'5', "Titel"}, {0x12A, "Title"}, {'t', "pl"}, {'*', std::string(3, '\0')},
                                         {0, "zero"}};
  auto r = text(text_record({{'*', kHead}}), stored);
  ASSERT_TRUE(r.is_ok());
  ASSERT_EQ(r->titles.size(), 2u);
  EXPECT_EQ(r->titles[0].title, "Title");
  EXPECT_EQ(r->titles[0].language, 0u);
  EXPECT_EQ(r->titles[1].title, "Titel");
  EXPECT_EQ(r->titles[1].language, 1u);
  // The slot holds only the bare head, and either outcome for it is accepted; the titles must
  // survive in both.
  EXPECT_TRUE(r->versions.empty() || r->versions[0].text == kHead);
}

TEST(TwoCbTextRecord, SearchMaskLinks) {
  struct Case {
    const char* stored;
    const char* written;
  };
  // A link is rewritten whole or left exactly as stored. YWJj decodes to abc, while YWJ is not a
  // multiple of four characters and YQ==YQ== goes on after its padding, so both stay. A missing
  // closing bracket or a wrong separator also keeps the stored form, even when the masks
  // themselves decode. Blanks before a mask are dropped, an empty mask is valid, and the double
  // form carries a trailing argument such as 7 over unchanged.
  const Case cases[] = {
      {"CBLink(tag_search_mask2,YWJj)", "CBLink(tag_search_mask,abc)"},
      {"CBLink(tag_search_mask2,YWJ)", "CBLink(tag_search_mask2,YWJ)"},
      {"x CBLink(tag_search_mask2, YWI=) y", "x CBLink(tag_search_mask,ab) y"},
      {"CBLink(tag_search_mask2,YWJj", "CBLink(tag_search_mask2,YWJj"},
      {"CBLink(tag_search_mask2,YQ=a)", "CBLink(tag_search_mask2,YQ=a)"},
      {"CBLink(tag_search_mask2,Y===)", "CBLink(tag_search_mask2,Y===)"},
      {"CBLink(tag_search_mask2,YQ==YQ==)", "CBLink(tag_search_mask2,YQ==YQ==)"},
      {"CBLink(tag_double_search_mask2,YQ==,Yg==,7)", "CBLink(tag_double_search_mask,a,b,7)"},
      {"CBLink(tag_double_search_mask2,YQ==,Yg==)", "CBLink(tag_double_search_mask,a,b)"},
      {"CBLink(tag_double_search_mask2,YQ==,Yg==", "CBLink(tag_double_search_mask2,YQ==,Yg=="},
      {"CBLink(tag_double_search_mask2,YQ==;Yg==)", "CBLink(tag_double_search_mask2,YQ==;Yg==)"},
      {"CBLink(tag_search_mask2,)", "CBLink(tag_search_mask,)"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite(c.stored), c.written) << c.stored;

  // Reading a record applies the rewrite itself, so callers get links already converted.
  auto r = text(text_record({{'*', kHead + "<a href=\"CBLink(tag_search_mask2,YWJj)\">"}}));
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r->versions[0].text, kHead + "<a href=\"CBLink(tag_search_mask,abc)\">");
}

TEST(TwoCbTextRecord, Base64) {
  const std::string s = " \t\r\nTWFu=";
  const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  EXPECT_FALSE(decode_base64(bytes, 0));  // five characters
  // Two blanks are skipped, eight characters decode as Man and M, and the run stops at the
  // exclamation mark, whose index 10 is returned as the end.
  const std::string ok = "  TWFuTQ==!";
  const auto run = decode_base64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ok.data()), ok.size()), 0);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->bytes, "ManM");
  EXPECT_EQ(run->end, 10u);
  // Starting on a character outside the alphabet gives an empty run, not a failure, and the end
  // stays at the start position. The empty mask in SearchMaskLinks is the same case.
  const auto empty = decode_base64(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ok.data()), ok.size()), 10);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes, "");
  EXPECT_EQ(empty->end, 10u);
}

}  // namespace
}  // namespace tavrik::chessbase
