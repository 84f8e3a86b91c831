// The results summary, the manifest and the small helpers of the import's end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "native/game_ids.h"
#include "native/manifest.h"
#include "native/results_summary.h"
#include "native/tag_merge.h"
#include "support/files.h"
#include "support/full_stream.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::read_file;
using test::TempDir;

// Checks what an import produces at its end, along with the helpers for game ids and labels. The
// text builders get every value as an argument, so their output is compared byte for byte. The
// functions that print or write take the time and a fresh id themselves, so their tests use
// captured standard error, a pattern or the state of the file. Failures are checked by exit status
// and message, where 101 stands for an internal failure and 1 for a refused game id.
TEST(ResultsSummary, JsonLine) {
  EXPECT_EQ(results_text({12, 840, 1, 0, 5000}, "/x", 1.5, true),
            "{\"type\":\"complete\",\"games\":12,\"moves\":840,\"errors\":1,\"truncated\":0}\n");
}

TEST(ResultsSummary, HumanLines) {
  TempDir dir;
  // This is 1572864 bytes, shown below as 1.5 MB because a megabyte is counted as 1048576 bytes.
  std::ofstream(dir.path() / "database.db") << std::string(3 * 1048576 / 2, 'x');
  // The rates divide by the 2.0 seconds: 1000 games give 500 and 80000 moves give 40000. The
  // 10485760 bytes read are 10.0 MB.
  EXPECT_EQ(results_text({1000, 80000, 2, 3, 10485760}, dir.str(), 2.0, false),
            "\u2500\u2500\u2500 tavrik results \u2500\u2500\u2500\n"
            "Games:      1000\n"
            "Moves:      80000\n"
            "Errors:     2\n"
            "Truncated:  3 (imported with moves missing)\n"
            "Time:       2.000s\n"
            "Games/sec:  500\n"
            "Moves/sec:  40000\n"
            "Bytes read: 10.0 MB\n"
            "database.db: 1.5 MB\n");
  // Nothing read, no time passed, an output folder without a database.
  EXPECT_EQ(results_text({0, 0, 0, 0, 0}, dir.str() + "/missing", 0.0, false),
            "\u2500\u2500\u2500 tavrik results \u2500\u2500\u2500\n"
            "Games:      0\nMoves:      0\nErrors:     0\nTime:       0.000s\n");
}

TEST(ResultsSummary, PrintsOnStandardError) {
  ::testing::internal::CaptureStderr();
  // The JSON form carries no time, so the output is exact although the clock is read.
  EXPECT_TRUE(print_results(12, 840, 1, 0, 0, std::nullopt, std::chrono::steady_clock::now(), true)
                  .is_ok());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "{\"type\":\"complete\",\"games\":12,\"moves\":840,\"errors\":1,\"truncated\":0}\n");
}

// The human form that cannot be written is the run's failure; the host's JSON line is not.
TEST(ResultsSummary, AFailedWriteFailsOnlyTheHumanForm) {
  if (!test::FullStream::available()) GTEST_SKIP() << "no /dev/full";
  const test::FullStream full(stderr);
  const Status human =
      print_results(1, 2, 0, 0, 0, std::nullopt, std::chrono::steady_clock::now(), false);
  EXPECT_EQ(human.exit_status(), 101);
  EXPECT_EQ(human.message(), "failed printing to stderr: No space left on device");
  EXPECT_TRUE(
      print_results(1, 2, 0, 0, 0, std::nullopt, std::chrono::steady_clock::now(), true).is_ok());
}

TEST(Manifest, LayoutWithAndWithoutOptionalKeys) {
  EXPECT_EQ(manifest_text("id", "2026-03-05T07:08:09.012Z", std::nullopt, false),
            "{\n"
            "  \"version\": 1,\n"
            "  \"format\": \"native\",\n"
            "  \"dbFile\": \"database.db\",\n"
            "  \"id\": \"id\",\n"
            "  \"date\": \"2026-03-05T07:08:09.012Z\"\n"
            "}\n");
  // The quote, the backslash and the control characters are escaped, while the two bytes of the
  // accented letter pass through unchanged.
  EXPECT_EQ(manifest_text("i", "d", std::string("Cl\"u\\b \xC3\xA9\x01\n"), true),
            "{\n  \"version\": 1,\n  \"format\": \"native\",\n  \"dbFile\": \"database.db\",\n"
            "  \"id\": \"i\",\n  \"date\": \"d\",\n"
            "  \"title\": \"Cl\\\"u\\\\b \xC3\xA9\\u0001\\n\",\n"
            "  \"assetsDir\": \"assets\"\n}\n");
}

TEST(Manifest, UuidAndTime) {
  const uint8_t ones[16] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                            0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  // All bits set shows which ones are forced: the version turns byte 6 from ff into 4f, and the
  // variant turns byte 8 from ff into bf. With all bits clear, the same bytes become 40 and 80.
  EXPECT_EQ(uuid_v4_text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  const uint8_t zeros[16] = {};
  EXPECT_EQ(uuid_v4_text(zeros), "00000000-0000-4000-8000-000000000000");
  // 2026-03-05 07:08:09 UTC with 999.9 ms: cut, not rounded.
  EXPECT_EQ(utc_millis_text(1772694489, 999900000), "2026-03-05T07:08:09.999Z");
  // 12345678 ns are 12 whole milliseconds, padded to three digits.
  EXPECT_EQ(utc_millis_text(0, 12345678), "1970-01-01T00:00:00.012Z");
}

TEST(Manifest, WritesAFreshIdentityEachTime) {
  TempDir dir;
  const std::string folder = dir.str() + "/";  // doubled separator is fine
  // The id is the only capture group, so m[1] below is the id. Its third part must start with 4
  // and its fourth with 8, 9, a or b, as in any version 4 UUID.
  const std::regex layout(
      "\\{\n  \"version\": 1,\n  \"format\": \"native\",\n  \"dbFile\": \"database.db\",\n"
      "  \"id\": \"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\",\n"
      "  \"date\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z\",\n"
      "  \"title\": \"club\"\n\\}\n");
  std::set<std::string> ids;
  // The second pass writes into the same folder, so an existing manifest must be replaced and not
  // refused; the set then holds two ids only if they differ.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(write_manifest(folder, false, std::string("club")).is_ok());
    const std::string text = read_file(dir.path() / "database.meta");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, layout)) << text;
    ids.insert(m[1]);
  }
  EXPECT_EQ(ids.size(), 2u);
  struct stat st;
  ASSERT_EQ(stat((dir.path() / "database.meta").c_str(), &st), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
  // the whole process, not to this test.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022, for example, the file must have mode 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(Manifest, AFailedWriteIsAnInternalFailure) {
  TempDir dir;
  // The folder gone does not exist, and writing the manifest does not create it.
  const Status failed = write_manifest(dir.str() + "/gone", false, std::nullopt);
  EXPECT_EQ(failed.exit_status(), 101);
  EXPECT_EQ(failed.message().rfind("Failed to write database.meta: ", 0), 0u) << failed.message();
}

// A link planted where the manifest goes is not written through, whether its target
// exists (it keeps its bytes) or not (it is not created).
TEST(Manifest, APlantedLinkIsNotWrittenThrough) {
  TempDir dir;
  const std::string outside = dir.write("outside.txt", std::string("keep"));
  std::filesystem::create_directories(dir.path() / "live");
  std::filesystem::create_symlink(outside, dir.path() / "live/database.meta");
  std::filesystem::create_directories(dir.path() / "dangling");
  std::filesystem::create_symlink(dir.path() / "made-by-link",
                                  dir.path() / "dangling/database.meta");
  for (const char* folder : {"live", "dangling"}) {
    SCOPED_TRACE(folder);
    const Status failed = write_manifest(dir.str() + "/" + folder, false, std::nullopt);
    EXPECT_EQ(failed.exit_status(), 101);
    // This is the system's text for ELOOP, the error of an open that is told not to follow a link
    // and finds one.
    EXPECT_EQ(failed.message(), "Failed to write database.meta: Too many levels of symbolic links");
  }
  EXPECT_EQ(read_file(outside), "keep");
  // The target's own path is checked here; the link itself is still in the folder.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "made-by-link"));
}

TEST(Manifest, TitlesFromPaths) {
  // Only the last ending is cut, and a leading dot does not start one. Trailing slashes and dot
  // parts are passed over to reach the last real name; a path without such a name has no title.
  // Bytes that are not UTF-8 are replaced.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/data/games/club.pgn", "club"},
      {"my.games.pgn", "my.games"},
      {".pgn", ".pgn"},
      {"README", "README"},
      {"dir/archive.zip/", "archive"},
      {"a/./b.si4/.", "b"},
      {"..", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"x/K\xF6nig.pgn", "K\xEF\xBF\xBDnig"},
      {"\xE2\x94.pgn", "\xEF\xBF\xBD"},  // a cut sequence is one replacement
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(file_stem_title(path), title) << path;
}

TEST(GameIds, CountUpAndStopBeforeWrapping) {
  // The offset is the id before the first one, so -3 gives -2.
  GameIds ids(-3);
  EXPECT_EQ(*ids.take(), -2);
  EXPECT_EQ(*ids.take(), -1);
  GameIds last(2147483646);
  EXPECT_EQ(*last.take(), 2147483647);
  const std::string beyond =
      "Game id 2147483648 would pass the largest game id 2147483647: lower --game-id-offset or import fewer games";
  // The id past the largest 32-bit value is refused with a message instead of wrapping to a
  // negative number.
  const Status refused = last.take().status();
  EXPECT_EQ(refused.exit_status(), 1);
  EXPECT_EQ(refused.message(), beyond);
  // An offset at the limit leaves no id at all, so the first take is already refused.
  GameIds none(2147483647);
  EXPECT_EQ(none.take().status().message(), beyond);
}

TEST(TagMerge, AddsEachLabelOnce) {
  std::vector<GameRow> rows(3);
  rows[0].tags = std::vector<std::string>{"b"};
  rows[2].tags = std::vector<std::string>{};
  // Row 0 keeps its b in front and gains a once. Row 1 has no list and row 2 an empty one; both
  // end with a and b in the order given.
  merge_extra_tags(rows, {"a", "b", "a"});
  EXPECT_EQ(rows[0].tags, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(rows[1].tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[2].tags, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace tavrik
