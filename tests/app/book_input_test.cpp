/*
 * Checks that an input opened by path gives back exactly the text stored in it, whether it holds
 * plain bytes, a zstd stream or pzstd frames decoded by several threads. The end of the file name
 * decides between plain and compressed, and the first frame decides between the stream decoder and
 * the pzstd reader. Tests build files in a temporary directory, open them with a worker count and
 * drain them with read_all or direct calls. An input is used up by reading, so each combination of
 * worker count and step opens the file again. Broken data must show up as a lasting error while
 * reading, not while opening.
 */
#include "book_input/book_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book_test_util.h"
#include "support/run_binary.h"

namespace tavrik {
namespace {

using book_test::open_or_null;
using book_test::pzstd_file;
using book_test::pzstd_pair;
using book_test::read_all;
using test::TempDir;
using test::write_file;
using book_test::zstd_frame;

// The same seed gives the same text, so expected and decoded bytes can be compared directly. A
// newline is appended in the same round as a letter, so the result can be n + 1 bytes long: take
// the length from the string, not from n. With n = 0 the text is empty.
std::string sample_text(size_t n, char seed) {
  std::string s;
  s.reserve(n);
  // The cast to uint8_t keeps the seed the same whether char is signed or not. Seed 0 starts at x
  // = 1; the first round gives x = 1103527590, so (x >> 16) % 26 is 16 and the text begins with
  // 'q'.
  uint32_t x = static_cast<uint8_t>(seed) * 2654435761u + 1;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    s += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 8) % 17 == 0) s += '\n';
  }
  return s;
}

TEST(BookInput, NamesNotEndingInZstAreReadAsTheyStand) {
  TempDir dir("book-input");
  const std::string compressed = zstd_frame("1. e4 e5\n");
  // The content is a valid zstd frame, so a match on ".zst" in the middle of a name or in another
  // case would decode it and the comparison would fail.
  for (const char* name : {"a.pgn", "a.zst.bak", "a.ZST", "plain"}) {
    write_file(dir.file(name), compressed);
    auto in = open_or_null(dir.file(name), 4);
    ASSERT_TRUE(in) << name;
    const auto r = read_all(*in);
    EXPECT_TRUE(r.error.is_ok()) << name;
    EXPECT_EQ(r.bytes, compressed) << name;
  }
}

TEST(BookInput, PlainInputHandsOutLargeFilesWholeThroughReadAndReadUntil) {
  TempDir dir("book-input");
  const std::string text = sample_text(100000, 'p');
  write_file(dir.file("big.pgn"), text);
  auto in = open_or_null(dir.file("big.pgn"), 1);
  ASSERT_TRUE(in);
  // A read larger than the buffer bypasses it; small reads go through it.
  std::vector<uint8_t> big(50000);
  size_t got = 0;
  // One read may return fewer bytes than asked for, so only the first got bytes are kept and the
  // loop below picks up wherever this call stopped.
  ASSERT_TRUE(in->read(big, got).is_ok());
  std::string seen(reinterpret_cast<const char*>(big.data()), got);
  std::vector<uint8_t> line;
  for (;;) {
    // The whole vector is appended to seen, so it must hold this call's bytes only. The newline
    // has to be part of them, or seen would lose its line ends.
    line.clear();
    ASSERT_TRUE(in->read_until('\n', line, got).is_ok());
    // A count of zero marks the end. A last line without a newline still has a positive count and
    // is kept.
    if (got == 0) break;
    seen.append(reinterpret_cast<const char*>(line.data()), line.size());
  }
  EXPECT_EQ(seen, text);
}

TEST(BookInput, MissingFileIsTheSystemError) {
  Status err;
  // The failure comes from opening, before any decoding, and the message is the bare system text
  // without the path.
  EXPECT_FALSE(open_or_null("/nonexistent/dir/x.pgn.zst", 1, &err));
  EXPECT_EQ(err.code(), StatusCode::input_error);
  EXPECT_EQ(err.message(), "No such file or directory");
}

TEST(BookInput, ZstdStreamsOfOneOrSeveralFramesAndSkippableFrames) {
  TempDir dir("book-input");
  const std::string a = sample_text(30000, 'a'), b = sample_text(70000, 'b');
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // A skippable frame with content length 8 is no pzstd size frame; zstd passes over it.
  const std::string skippable = book_test::le32(0x184D2A50) + book_test::le32(8) + std::string(8, 'x');
  // A file of zero bytes is a valid empty input, not a cut frame. In the last case the stream
  // decoder meets a pzstd size frame after an ordinary frame and skips it, as its magic is that of
  // a skippable frame.
  const std::vector<Case> cases = {
      {"one.pgn.zst", zstd_frame(a), a},
      {"two.pgn.zst", zstd_frame(a) + zstd_frame(b), a + b},
      {"skip.pgn.zst", skippable + zstd_frame(b), b},
      {"empty.pgn.zst", "", ""},
      // A pzstd-looking file whose first frame is not the size frame goes to the stream decoder.
      {"late.pgn.zst", zstd_frame(a) + pzstd_pair(zstd_frame(b)), a + b},
  };
  for (const auto& c : cases) {
    write_file(dir.file(c.name), c.bytes);
    auto in = open_or_null(dir.file(c.name), 8);
    ASSERT_TRUE(in) << c.name;
    const auto r = read_all(*in, 777);
    EXPECT_TRUE(r.error.is_ok()) << c.name << ": " << r.error.message();
    EXPECT_EQ(r.bytes, c.text) << c.name;
  }
}

TEST(BookInput, BrokenZstdStreamsFailWithTheDecompressorsText) {
  TempDir dir("book-input");
  const std::string a = sample_text(50000, 'c');
  const std::string frame = zstd_frame(a);
  std::string bad_magic = frame;
  // This breaks the first byte of the frame's magic number, so the decoder cannot recognise the
  // frame at all.
  bad_magic[0] = 0x11;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // Seven bytes cover the magic number but cannot hold a complete block, so both cuts, early and
  // late, must give the same message.
  const std::vector<Case> cases = {
      {"cut.pgn.zst", frame.substr(0, frame.size() - 10), "incomplete frame"},
      {"short.pgn.zst", frame.substr(0, 7), "incomplete frame"},
      {"magic.pgn.zst", bad_magic, "Unknown frame descriptor"},
  };
  for (const auto& c : cases) {
    write_file(dir.file(c.name), c.bytes);
    auto in = open_or_null(dir.file(c.name), 1);
    // Opening succeeds even for broken content; only reading reports the error.
    ASSERT_TRUE(in) << c.name;
    const auto r = read_all(*in);
    ASSERT_FALSE(r.error.is_ok()) << c.name;
    EXPECT_EQ(r.error.message(), c.message) << c.name;
    // The error stays.
    std::span<const uint8_t> view;
    Status again = in->fill_buf(view);
    ASSERT_FALSE(again.is_ok());
    EXPECT_EQ(again.message(), c.message);
  }
}

// Decoded lengths of whole multiples of the 8 KiB output buffer, and frames so
// compressible that a few bytes fill the decoder's output exactly: a frame that ends right
// where an output buffer fills is complete, whichever kind of input reads it.
TEST(BookInput, FramesEndingWhereTheOutputBufferFillsAreComplete) {
  TempDir dir("book-input");
  struct Text {
    std::string name;
    std::string text;
  };
  std::vector<Text> texts;
  for (size_t k : {1, 2, 3, 8, 16, 128}) {
    // With k = 3 the requested size is 24576 bytes, three output buffers; k = 16 asks for 128 KiB,
    // the largest size of a zstd block.
    texts.push_back({"mixed" + std::to_string(k), sample_text(k * 8192, static_cast<char>(k))});
    texts.push_back({"same" + std::to_string(k), std::string(k * 8192, 'a')});
  }
  texts.push_back({"same1MiB", std::string(size_t{1} << 20, 'e')});
  texts.push_back({"same4MiB", std::string(size_t{4} << 20, '\n')});
  for (const Text& t : texts) {
    for (bool sized : {true, false}) {
      const std::string frame = sized ? zstd_frame(t.text) : book_test::zstd_frame_without_size(t.text);
      const std::string label = t.name + (sized ? " sized" : " unsized");
      const std::string stream = dir.file("s.pgn.zst"), pz = dir.file("p.pgn.zst");
      write_file(stream, frame);
      // Two pairs make the pzstd reader go on to another frame after one that ended on a full
      // buffer, so the expected text is doubled.
      write_file(pz, pzstd_pair(frame) + pzstd_pair(frame));
      for (const auto& [path, want] : {std::pair{stream, t.text}, std::pair{pz, t.text + t.text}}) {
        for (size_t step : {size_t{8192}, size_t{1000}}) {
          auto in = open_or_null(path, 4);
          ASSERT_TRUE(in) << label;
          const auto r = read_all(*in, step);
          EXPECT_TRUE(r.error.is_ok()) << label << " " << path << ": " << r.error.message();
          // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text; the
          // length is reported instead.
          EXPECT_TRUE(r.bytes == want) << label << " " << path << ": " << r.bytes.size() << " bytes";
        }
      }
    }
  }
}

// A highly compressible frame cut anywhere (also right after a whole block, or inside the
// checksum) is still an incomplete frame.
TEST(BookInput, CompressibleFramesCutAnywhereAreIncomplete) {
  TempDir dir("book-input");
  // Three full 128 KiB blocks give cuts that fall exactly between blocks. As the frame states no
  // content size, the decoder cannot learn from the header that data is lacking.
  const std::string frame = book_test::zstd_frame_without_size(std::string(3 * 131072, 'a'));
  ASSERT_GT(frame.size(), 8u);
  // The cut starts at 1 because an empty file counts as a valid empty input, and stops before the
  // full size because the whole frame is complete.
  for (size_t cut = 1; cut < frame.size(); ++cut) {
    const std::string part = frame.substr(0, cut);
    write_file(dir.file("s.pgn.zst"), part);
    // The size frame is built for the shortened part, so the pzstd layer finds all the bytes it
    // expects and the failure has to come from decoding the second frame.
    write_file(dir.file("p.pgn.zst"), pzstd_pair(zstd_frame("x")) + pzstd_pair(part));
    for (const char* name : {"s.pgn.zst", "p.pgn.zst"}) {
      auto in = open_or_null(dir.file(name), 2);
      ASSERT_TRUE(in);
      const auto r = read_all(*in, 8192);
      ASSERT_FALSE(r.error.is_ok()) << name << " cut at " << cut;
      EXPECT_EQ(r.error.message(), "incomplete frame") << name << " cut at " << cut;
    }
  }
}

TEST(BookInput, DecoderCountFollowsTheWorkerCount) {
  // The count is half the workers, rounded down and held between 1 and 4: 5 workers give 2, 7 give
  // 3, 16 give 4, and 0 still gives 1.
  const std::vector<std::pair<size_t, size_t>> table = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2},
                                                        {5, 2}, {6, 3}, {7, 3}, {8, 4}, {16, 4}};
  for (auto [workers, decoders] : table) EXPECT_EQ(pzstd_decoder_count(workers), decoders) << workers;
}

TEST(PzstdReader, FramesComeBackInFileOrderForEveryDecoderCount) {
  TempDir dir("pzstd");
  // Very different frame sizes (and one empty frame) so decoders finish out of order.
  std::vector<std::string> parts;
  std::string whole;
  for (int i = 0; i < 40; ++i) {
    // Every fifth part asks for 400000 bytes while its neighbours are tiny, such as 137 for i = 1.
    // Small frames can therefore be ready before a large one ahead of them and must wait for their
    // turn.
    const size_t n = i == 7 ? 0 : (i % 5 == 0 ? 400000 : 100 + 37 * i);
    parts.push_back(sample_text(n, static_cast<char>(i)));
    whole += parts.back();
  }
  write_file(dir.file("x.pgn.zst"), pzstd_file(parts));
  // By the table above, these worker counts run 1, 1, 2, 4 and 4 decoders.
  for (size_t workers : {1, 2, 4, 8, 16}) {
    auto in = open_or_null(dir.file("x.pgn.zst"), workers);
    ASSERT_TRUE(in);
    const auto r = read_all(*in, 4093);
    EXPECT_TRUE(r.error.is_ok()) << workers;
    EXPECT_EQ(r.bytes, whole) << workers;
    // After the end every call gives the empty view.
    std::span<const uint8_t> view;
    EXPECT_TRUE(in->fill_buf(view).is_ok());
    EXPECT_TRUE(view.empty());
  }
}

TEST(PzstdReader, SeveralZstdFramesInOnePzstdFrameDecodeTogether) {
  TempDir dir("pzstd");
  const std::string a = sample_text(5000, 'x'), b = sample_text(9000, 'y'), c = sample_text(100, 'z');
  // The first size frame covers two zstd frames, so a decoder has to go on until the payload is
  // used up; stopping at the first frame's end would lose b.
  write_file(dir.file("m.pgn.zst"), pzstd_pair(zstd_frame(a) + zstd_frame(b)) + pzstd_pair(zstd_frame(c)));
  auto in = open_or_null(dir.file("m.pgn.zst"), 4);
  ASSERT_TRUE(in);
  const auto r = read_all(*in);
  EXPECT_TRUE(r.error.is_ok());
  EXPECT_EQ(r.bytes, a + b + c);
}

// Frames decoding to far more than a guess from their compressed size still come out
// whole, after a frame of ordinary size and before one that is smaller again; a frame
// whose window is beyond what the stream decoder takes is refused with its error.
TEST(PzstdReader, FramesOfAnySizeDecodeWholeAndOversizedWindowsAreRefused) {
  TempDir dir("pzstd");
  const std::string normal = sample_text(300000, 'n');
  const std::string runs(6 << 20, 'a');  // compresses several hundred times
  const std::string small = sample_text(1000, 's');
  // Both helpers share one signature, so a pointer can stand for either. Default arguments do not
  // carry over to a function pointer, which is why the second argument is written out in the
  // calls.
  for (auto* frame : {&zstd_frame, &book_test::zstd_frame_without_size}) {
    write_file(dir.file("r.pgn.zst"), pzstd_pair(frame(normal, 3)) + pzstd_pair(frame(runs, 3)) +
                                          pzstd_pair(frame(small, 3)));
    for (const size_t workers : {1, 8}) {
      auto in = open_or_null(dir.file("r.pgn.zst"), workers);
      ASSERT_TRUE(in);
      const auto r = read_all(*in, 1 << 16);
      EXPECT_TRUE(r.error.is_ok()) << workers;
      EXPECT_TRUE(r.bytes == normal + runs + small) << workers;
    }
  }

  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  // A window log of 28 means 256 MiB, above the 128 MiB (log 27) that zstd's streaming decoder
  // accepts by default.
  ASSERT_FALSE(ZSTD_isError(ZSTD_CCtx_setParameter(ctx, ZSTD_c_windowLog, 28)));
  ZSTD_CCtx_setParameter(ctx, ZSTD_c_contentSizeFlag, 0);
  std::string wide(ZSTD_compressBound(small.size()) + 64, '\0');
  ZSTD_outBuffer out{wide.data(), wide.size(), 0};
  ZSTD_inBuffer src{small.data(), small.size(), 0};
  // Feeding the text with ZSTD_e_continue first keeps the total size unknown when the frame
  // starts. If the first call were ZSTD_e_end, zstd would know the input is about 1000 bytes and
  // could shrink the window to fit.
  ASSERT_FALSE(ZSTD_isError(ZSTD_compressStream2(ctx, &out, &src, ZSTD_e_continue)));
  // A return of 0 means the frame is finished and fully flushed, so out.pos is its final length.
  ASSERT_EQ(ZSTD_compressStream2(ctx, &out, &src, ZSTD_e_end), 0u);
  ZSTD_freeCCtx(ctx);
  wide.resize(out.pos);
  std::string back(small.size(), '\0');  // a frame the one-call decoder takes
  // One-call decoding writes straight into the destination and needs no window buffer. Its success
  // shows that the frame is valid, which leaves the window size as the reason for the refusal
  // below.
  ASSERT_EQ(ZSTD_decompress(back.data(), back.size(), wide.data(), wide.size()), small.size());
  write_file(dir.file("w.pgn.zst"), pzstd_pair(zstd_frame(normal)) + pzstd_pair(wide));
  auto in = open_or_null(dir.file("w.pgn.zst"), 4);
  ASSERT_TRUE(in);
  const auto r = read_all(*in);
  ASSERT_FALSE(r.error.is_ok());
  EXPECT_EQ(r.error.message(), "Frame requires too much memory for decoding");
  // The ordinary frame ahead of the refused one must still be delivered whole.
  EXPECT_TRUE(r.bytes == normal);
}

TEST(PzstdReader, BrokenFilesDeliverEarlierFramesThenTheError) {
  TempDir dir("pzstd");
  const std::string a = sample_text(20000, 'a'), b = sample_text(30000, 'b');
  const std::string good = pzstd_pair(zstd_frame(a));
  const std::string frame_b = zstd_frame(b);
  std::string corrupt_b = frame_b;
  corrupt_b[0] = 0x11;
  // Same 12-byte layout as a size frame, but with another skippable magic. The good pair in front
  // has already sent the file to the pzstd reader, where such a frame is an error and is not
  // skipped.
  const std::string other_magic = book_test::le32(0x184D2A51) + book_test::le32(4) +
                                  book_test::le32(static_cast<uint32_t>(frame_b.size())) + frame_b;
  // A size frame declaring far more than the file holds: refused before any allocation.
  const std::string huge = book_test::le32(0x184D2A50) + book_test::le32(4) + book_test::le32(0xFFFFFFF0u) + "abc";
  struct Case {
    const char* name;
    std::string tail;
    const char* message;
  };
  // A size frame is 12 bytes: magic, content length 4, payload size. "size" drops the payload's
  // last 3 bytes, so the file is shorter than stated; "inside" states the shortened size
  // correctly, so only the zstd decoder notices the loss. "length" has the right magic but a
  // content length of 8.
  const std::vector<Case> cases = {
      {"header", pzstd_pair(frame_b).substr(0, 5), "truncated pzstd frame header"},
      {"size", pzstd_pair(frame_b).substr(0, 12 + frame_b.size() - 3), "failed to fill whole buffer"},
      {"huge", huge, "failed to fill whole buffer"},
      {"inside", book_test::le32(0x184D2A50) + book_test::le32(4) +
                     book_test::le32(static_cast<uint32_t>(frame_b.size() - 9)) + frame_b.substr(0, frame_b.size() - 9),
       "incomplete frame"},
      {"corrupt", pzstd_pair(corrupt_b), "Unknown frame descriptor"},
      {"magic", other_magic, "expected a pzstd size frame"},
      {"length", book_test::le32(0x184D2A50) + book_test::le32(8) + std::string(8, '\0'),
       "expected a pzstd size frame"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".pgn.zst");
    write_file(path, good + c.tail);
    // One worker gives one decoder and eight give four; with four, the bad frame may fail before
    // the good one is finished, yet the good text must come out first.
    for (size_t workers : {1, 8}) {
      auto in = open_or_null(path, workers);
      ASSERT_TRUE(in) << c.name;
      const auto r = read_all(*in, 1 << 16);
      EXPECT_EQ(r.bytes, a) << c.name;
      ASSERT_FALSE(r.error.is_ok()) << c.name;
      EXPECT_EQ(r.error.message(), c.message) << c.name;
      // Latched: every later call gives the same error.
      size_t got = 1;
      std::vector<uint8_t> buf(10);
      auto again = in->read(buf, got);
      ASSERT_FALSE(again.is_ok());
      EXPECT_EQ(again.message(), c.message);
      EXPECT_EQ(again.code(), r.error.code());
      // The count went in as 1, so zero here shows that the failing call itself resets it.
      EXPECT_EQ(got, 0u);
    }
  }
}

TEST(PzstdReader, DroppingTheInputEarlyStopsItsThreads) {
  TempDir dir("pzstd");
  std::vector<std::string> parts(200, sample_text(20000, 'q'));
  write_file(dir.file("d.pgn.zst"), pzstd_file(parts));
  // Where the threads stand at the moment of the reset differs from run to run, so several rounds
  // cover more of those states. A fault here would show as a hang rather than a failed check.
  for (int round = 0; round < 5; ++round) {
    auto in = open_or_null(dir.file("d.pgn.zst"), 8);
    ASSERT_TRUE(in);
    std::span<const uint8_t> view;
    // Only the first view is taken and nothing is consumed, so most of the 200 frames are still
    // pending when the input is destroyed.
    ASSERT_TRUE(in->fill_buf(view).is_ok());
    EXPECT_FALSE(view.empty());
    in.reset();  // must return: joins the frame reader and the decoders
  }
}

TEST(PzstdReader, ReadsWhatDebianPzstdWrites) {
  if (!test::on_path("pzstd")) GTEST_SKIP() << "pzstd not installed";
  TempDir dir("pzstd");
  const std::string text = sample_text(3 << 20, 'd');
  write_file(dir.file("g.pgn"), text);
  ASSERT_EQ(test::run_program({"pzstd", "-q", "-3", "-p", "4", "-f", dir.file("g.pgn"), "-o", dir.file("g.pgn.zst")}).status, 0);
  const std::string bytes = test::read_file(dir.file("g.pgn.zst"));
  ASSERT_GE(bytes.size(), 12u);
  // The tool's output must begin with the same magic and content length that the hand-built files
  // use. The 12 bytes required above also leave room for the payload size that follows.
  ASSERT_EQ(bytes.substr(0, 8), book_test::le32(0x184D2A50) + book_test::le32(4));
  for (size_t workers : {1, 4, 8}) {
    auto in = open_or_null(dir.file("g.pgn.zst"), workers);
    ASSERT_TRUE(in);
    const auto r = read_all(*in, 1 << 20);
    EXPECT_TRUE(r.error.is_ok());
    EXPECT_EQ(r.bytes, text);
  }
}

}  // namespace
}  // namespace tavrik
