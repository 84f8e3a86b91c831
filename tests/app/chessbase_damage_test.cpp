// Damaged ChessBase databases never crash the import: seeded cuts, flipped and inserted
// bytes in the parts of a loose database or in an archive, run through the binary. The
// import may refuse the input (status 1) or its revision (2), never anything else, and a
// sanitizer build never reports a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/chessbase/import_fixture.h"
#include "support/byte_mutation.h"
#include "support/files.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tavrik {
namespace {

using Bytes = std::vector<uint8_t>;
using test::FixtureDatabase;
using test::PartFiles;

// Twelve games cycle through four move lists and three White names, so names repeat and the damage
// can hit nested variations, castling (written e1h1), comments and NAGs. An HTML text follows the
// fifth game and, when asked for, a rich text the ninth.
FixtureDatabase damage_fixture(bool rich_texts) {
  FixtureDatabase db;
  const char* lines[] = {"e2e4 c7c5 g1f3 ( b1c3 b8c6 ( e7e6 ) ) d7d6 d2d4 c5d4 f3d4 g8f6",
                         "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7", "f2f3 e7e5 g2g4 d8h4",
                         "e2e4 e7e5 ( c7c5 ) g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1h1"};
  for (int i = 0; i < 12; ++i) {
    std::string white = std::to_string(i % 3);
    white.insert(0, "White");  // not "White" + ...: g++ 12 warns wrongly on that
    db.game(test::fixture_game(white, "Black", lines[i % 4], static_cast<uint8_t>(i % 3),
                               {{0, "", "start", 0}, {1, "first", "", 1}, {3, "third", "", 2}}));
    if (i == 4) db.text(test::html_text("Html", "<html><body><p>x</p></body></html>"));
    if (i == 8 && rich_texts) db.text(test::rich_text("Rich", "Words here"));
  }
  return db;
}

struct Form {
  const char* name;
  bool twocb;
  bool archive;
};

class ChessbaseDamage : public testing::TestWithParam<Form> {};

// The parts are built once per form; each of the 64 rounds then damages a fresh copy, so damage
// never piles up from round to round.
TEST_P(ChessbaseDamage, NeverCrashes) {
  const Form form = GetParam();
  const PartFiles parts = form.twocb ? test::twocb_parts(damage_fixture(false))
                                     : test::classic_parts(damage_fixture(true));
  test::TempDir dir;
  Bytes archive;
  if (form.archive && form.twocb) {
    // The .2cbv writer puts its result in a file, so the archive is read back to get bytes that
    // can be mutated.
    test::write_2cbv_file(dir.file("whole.2cbv"), "Base", parts);
    archive = test::read_bytes(dir.file("whole.2cbv"));
  } else if (form.archive) {
    archive = test::cbv_bytes("Base", parts);
  }
  // Each form gets a fixed seed of its own: 1000 for classic, 1001 for cbv, 1002 for twocb and
  // 1003 for twocbv. All draws happen in this process before a child starts, so timing between the
  // children cannot change the damage.
  std::mt19937 rng(form.twocb * 2 + form.archive + 1000);
  constexpr int kRounds = 64;
  constexpr int kAtOnce = 8;
  // Eight children run side by side, each in a folder named after its round so that inputs, logs
  // and outputs don't collide.
  for (int round = 0; round < kRounds; round += kAtOnce) {
    std::vector<std::pair<std::string, test::Child>> running;
    for (int k = round; k < round + kAtOnce; ++k) {
      const std::string folder = dir.str() + "/" + std::to_string(k);
      std::string what;
      std::string input;
      if (form.archive) {
        std::filesystem::create_directories(folder);
        input = folder + (form.twocb ? "/Base.2cbv" : "/Base.cbv");
        what = "archive";
        test::write_file(input, test::mutate_bytes(archive, rng, &what));
      } else {
        PartFiles damaged = parts;
        // A loose database has exactly one part picked for damage per round; the reference changes
        // the copy in place.
        auto& [ext, bytes] = damaged[rng() % damaged.size()];
        what = ext;
        bytes = test::mutate_bytes(bytes, rng, &what);
        input = test::write_loose_parts(folder, "Base", damaged);
      }
      std::vector<std::string> args = {input, "--error-log", folder + "/log.jsonl"};
      // Every fourth round, 16 of the 64, also writes a database; the others go through the import
      // without an output.
      if (k % 4 == 0) {
        args.push_back("-o");
        args.push_back(folder + "/out");
      }
      running.emplace_back(what, test::start_tavrik(args));
    }
    // These checks don't end the test, so the remaining children of the batch are still waited for
    // after a failure.
    for (auto& [what, child] : running) {
      const test::RunResult r = child.wait();
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2)
          << what << ": status " << r.status << " signal " << r.signal << "\n"
          << r.err;
      // A sanitizer's report ends the run with status 1 too.
      EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
      // The undefined behaviour sanitizer by default prints this and lets the program go on, so
      // the status alone would not reveal it.
      EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << what << "\n" << r.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, ChessbaseDamage,
                         testing::Values(Form{"classic", false, false}, Form{"cbv", false, true},
                                         Form{"twocb", true, false}, Form{"twocbv", true, true}),
                         [](const testing::TestParamInfo<Form>& i) {
                           return test::case_name(i.param.name);
                         });

}  // namespace
}  // namespace tavrik
