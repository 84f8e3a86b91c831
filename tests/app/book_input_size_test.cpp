#include "book_input/book_input_size.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "book/book_sketch.h"
#include "support/book_corpus.h"
#include "book_test_util.h"
#include "support/run_binary.h"

namespace tavrik {
namespace {

using test::TempDir;
using test::write_file;
using book_test::zstd_frame;

// A frame stating its content size and ending with a checksum, as the zstd tool writes.
std::string checked_frame(const std::string& text) {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const size_t n = ZSTD_compress2(ctx, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(ctx);
  out.resize(ZSTD_isError(n) ? 0 : n);
  return out;
}

std::string noise(size_t n) {
  std::string s(n, '\0');
  uint64_t x = 88172645463325252ull;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  return s;
}

TEST(BookInputSize, PlainFilesHoldHalfTheirSizeInPlies) {
  TempDir dir("input-size");
  write_file(dir.file("a.pgn"), std::string(1001, 'x'));
  write_file(dir.file("empty.pgn"), "");
  // A name not ending in exactly ".zst" is plain text, whatever it holds.
  write_file(dir.file("b.pgn.ZST"), zstd_frame(std::string(100000, 'a')));
  EXPECT_EQ(book_input_ply_bound(dir.file("a.pgn")), 500u);
  EXPECT_EQ(book_input_ply_bound(dir.file("empty.pgn")), 0u);
  EXPECT_EQ(book_input_ply_bound(dir.file("b.pgn.ZST")),
            std::filesystem::file_size(dir.file("b.pgn.ZST")) / 2);
  // No regular file: no bound.
  EXPECT_EQ(book_input_ply_bound(dir.file("missing.pgn")), std::nullopt);
  EXPECT_EQ(book_input_ply_bound(dir.str()), std::nullopt);
  EXPECT_EQ(book_input_ply_bound("/dev/null"), std::nullopt);
}

TEST(BookInputSize, ZstdFilesHoldWhatTheirFramesState) {
  TempDir dir("input-size");
  const std::string a = book_test::make_corpus(300, 4), b(300000, 'a'), c = noise(200000);
  // Skippable frames of any of the sixteen magics add nothing.
  const std::string skippable = book_test::le32(0x184D2A5F) + book_test::le32(8) + std::string(8, 's');
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<uint64_t> text;
  };
  const std::vector<Case> cases = {
      {"one", zstd_frame(a), a.size()},
      {"checked", checked_frame(a), a.size()},
      {"rle", checked_frame(b), b.size()},  // blocks of one repeated byte
      {"raw", zstd_frame(c), c.size()},     // incompressible, stored blocks
      {"several", zstd_frame(a) + skippable + checked_frame(b) + zstd_frame(c), a.size() + b.size() + c.size()},
      {"pzstd", book_test::pzstd_file({a, b, c}), a.size() + b.size() + c.size()},
      {"empty", "", 0},
      {"empty frame", zstd_frame(""), 0},
      // One frame that states no size leaves the whole input unbounded.
      {"unsized", book_test::zstd_frame_without_size(a), std::nullopt},
      {"mixed", zstd_frame(a) + book_test::zstd_frame_without_size(b), std::nullopt},
      // Frames that do not end exactly at the file's end.
      {"cut", zstd_frame(a).substr(0, zstd_frame(a).size() - 3), std::nullopt},
      {"trailing", zstd_frame(a) + "junk", std::nullopt},
      {"skip cut", zstd_frame(a) + skippable.substr(0, 12), std::nullopt},
      {"not zstd", "plain text, not a frame", std::nullopt},
  };
  for (const Case& t : cases) {
    const std::string path = dir.file("in.pgn.zst");
    write_file(path, t.bytes);
    EXPECT_EQ(zstd_stated_content_size(path), t.text) << t.name;
    const std::optional<uint64_t> plies = t.text ? std::optional<uint64_t>(*t.text / 2) : std::nullopt;
    EXPECT_EQ(book_input_ply_bound(path), plies) << t.name;
  }
}

TEST(BookInputSize, WhatTheZstdToolsWrite) {
  if (!test::on_path("zstd") || !test::on_path("pzstd")) {
    GTEST_SKIP() << "zstd or pzstd not installed";
  }
  TempDir dir("input-size");
  const std::string text = book_test::make_corpus(2000, 9);
  write_file(dir.file("g.pgn"), text);
  const std::string g = dir.file("g.pgn");
  // zstd states the size of a file it compresses; from a pipe, and pzstd, it cannot.
  ASSERT_EQ(test::run_program({"zstd", "-q", "-f", g, "-o", g + ".zst"}).status, 0);
  test::RunOptions from_pipe;
  from_pipe.input = text;
  const test::RunResult piped = test::run_program({"zstd", "-q", "-c"}, from_pipe);
  ASSERT_EQ(piped.status, 0);
  dir.write("pipe.pgn.zst", piped.out);
  ASSERT_EQ(test::run_program({"pzstd", "-q", "-p", "2", "-f", g, "-o", dir.file("p.pgn.zst")}).status, 0);
  EXPECT_EQ(zstd_stated_content_size(g + ".zst"), text.size());
  EXPECT_EQ(book_input_ply_bound(g + ".zst"), text.size() / 2);
  EXPECT_EQ(zstd_stated_content_size(dir.file("pipe.pgn.zst")), std::nullopt);
  EXPECT_EQ(zstd_stated_content_size(dir.file("p.pgn.zst")), std::nullopt);
  // The width make-book chooses: the plain file's bound, and 2^27 when none is known.
  const std::optional<uint64_t> no_limit;
  EXPECT_EQ(sketch_bits_for(no_limit, 20, book_input_ply_bound(g)),
            sketch_bits_for(no_limit, 20, text.size() / 2));
  EXPECT_EQ(sketch_bits_for(no_limit, 20, book_input_ply_bound(dir.file("p.pgn.zst"))), 27u);
}

}  // namespace
}  // namespace tavrik
