#include "archive/block_codecs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/archive/cbv_writer.h"

namespace tavrik::archive {
namespace {

using test::Bytes;

struct LzCase {
  std::string name;
  Bytes in;
  Bytes out;
};

class LzExpand : public testing::TestWithParam<LzCase> {};

TEST_P(LzExpand, GivesTheBlockOutput) {
  Bytes out{0xEE};  // earlier output stays in front and is never copied from
  ASSERT_TRUE(expand_lz_block(GetParam().in, out));
  Bytes want{0xEE};
  want.insert(want.end(), GetParam().out.begin(), GetParam().out.end());
  EXPECT_EQ(out, want);
}

Bytes repeat(const Bytes& unit, size_t times) {
  Bytes b;
  for (size_t i = 0; i < times; ++i) b.insert(b.end(), unit.begin(), unit.end());
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, LzExpand,
    testing::Values(
        LzCase{"single_literal", {0x01, 0x00, 0x41}, {0x41}},
        LzCase{"short_run", {0x00, 0x80, 0x05, 0x58}, Bytes(8, 0x58)},
        LzCase{"copy_after_literals", {0x00, 0x10, 0x61, 0x62, 0x63, 0x30, 0x00}, {0x61, 0x62, 0x63, 0x61, 0x62, 0x63}},
        // Run of (0x12 * 16 + 3) + 19 = 310 bytes.
        LzCase{"long_run", {0x00, 0x80, 0x13, 0x12, 0x7A}, Bytes(310, 0x7A)},
        // One literal, then a copy of 0 + 16 bytes from distance 3 ... needs 3 bytes first.
        LzCase{"long_copy_repeats_pattern", {0x00, 0x10, 0x61, 0x62, 0x63, 0x20, 0x00, 0x05},
               [] { Bytes b{0x61, 0x62, 0x63}; Bytes r = repeat({0x61, 0x62, 0x63}, 7); b.insert(b.end(), r.begin(), r.begin() + 21); return b; }()},
        LzCase{"overlapping_copy", {0x00, 0x10, 0x61, 0x62, 0x63, 0xF0, 0x00}, {0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63}},
        LzCase{"odd_byte_after_flag_words", {0x00, 0x00, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x99},
               {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50}},
        LzCase{"flag_word_cut_short", {0x00, 0x00, 0x41, 0x42}, {0x41, 0x42}},
        LzCase{"empty", {}, {}}),
    [](const testing::TestParamInfo<LzCase>& info) { return info.param.name; });

TEST(LzExpand, DamagedTokensAreRefused) {
  const std::vector<Bytes> damaged = {
      {0x00, 0x80, 0x05},                    // run without its byte
      {0x00, 0x80, 0x10, 0x01},              // long run without its byte
      {0x00, 0x80, 0x20, 0x00},              // long copy without its length
      {0x00, 0x80, 0x30},                    // copy without its distance byte
      {0x00, 0x80, 0x30, 0x00},              // copy from before the block's output
      {0x00, 0x40, 0x61, 0x30, 0x00},        // distance 3 with one byte out
  };
  for (const Bytes& in : damaged) {
    Bytes out{1, 2, 3, 4};  // earlier output does not count as reachable
    EXPECT_FALSE(expand_lz_block(in, out)) << testing::PrintToString(in);
  }
}

TEST(HuffmanDecode, SizeZeroAndNoCodes) {
  const auto table = std::make_unique<HuffmanTable>();  // one for the blocks in turn
  Bytes out{9};
  decode_huffman_block({}, out, *table);
  EXPECT_TRUE(out.empty());
  decode_huffman_block(Bytes{0x00, 0x00, 0xFF}, out, *table);
  EXPECT_TRUE(out.empty());
  // N = 5 and every code length 0 (the rest of the stream reads as zeros).
  decode_huffman_block(Bytes{0x00, 0x05}, out, *table);
  EXPECT_EQ(out, Bytes(5, 0));
}

TEST(HuffmanDecode, PrefixCodeRoundTrip) {
  const auto table = std::make_unique<HuffmanTable>();  // one for the blocks in turn
  Bytes data;
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>((i * 7) % 37 + 60));
  Bytes out;
  decode_huffman_block(test::huffman_payload(data), out, *table);
  EXPECT_EQ(out, data);
  const Bytes one(100, 0x42);
  decode_huffman_block(test::huffman_payload(one), out, *table);
  EXPECT_EQ(out, one);
}

TEST(HuffmanDecode, HandBuiltCodes) {
  const auto table = std::make_unique<HuffmanTable>();  // one for the blocks in turn
  // N = 4; symbol 'a' (0x61) code "0" (length 1), symbol 'b' (0x62) code "10" (length 2);
  // then the data "a b a", then "11" which no code covers: the rest is zeros.
  //   16 bits N | 97 x "0000" | "0001" "0" | "0010" "10" | 157 x "0000" | 0 10 0 11
  std::string bits = "0000000000000100";
  for (int s = 0; s < 256; ++s) {
    if (s == 0x61) bits += "00010";
    else if (s == 0x62) bits += "001010";
    else bits += "0000";
  }
  bits += "010011";
  Bytes payload((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') payload[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  Bytes out;
  decode_huffman_block(payload, out, *table);
  EXPECT_EQ(out, (Bytes{0x61, 0x62, 0x61, 0x00}));
}

TEST(HuffmanDecode, LaterSymbolWinsOverlappingCodes) {
  const auto table = std::make_unique<HuffmanTable>();  // one for the blocks in turn
  // 'a' and 'b' both get the one-bit code "1": the table holds 'b'.
  std::string bits = "0000000000000010";
  for (int s = 0; s < 256; ++s) bits += (s == 0x61 || s == 0x62) ? "00011" : "0000";
  bits += "11";
  Bytes payload((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') payload[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  Bytes out;
  decode_huffman_block(payload, out, *table);
  EXPECT_EQ(out, (Bytes{0x62, 0x62}));
}

}  // namespace
}  // namespace tavrik::archive
