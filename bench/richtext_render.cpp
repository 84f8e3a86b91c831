// Converts a generated rich text of 10 MB (by default) to djot with rich_text_to_djot and
// prints the CPU time (best of three) beside a plain copy of the same bytes, and their ratio. The text has
// paragraphs of a few hundred characters whose styles change every few words (bold,
// coloured, mono, larger), markup characters that need escaping, and a few diagrams.
//
//   bench_richtext_render [SIZE_MB]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "richtext/rich_text.h"
#include "support/richtext/style_blob_writer.h"

using namespace tavrik;
using test::RichDocument;
using test::StyleFields;

namespace {

// Process CPU time: the machine may be shared, and the conversion runs on one thread.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

RichDocument generate(size_t bytes) {
  static const char* const kWords[] = {"the", "knight", "e4", "1-0", "a*b", "[x]", "10:30", "--",
                                       "Najdorf", "attack", ("\xA4" "f3"), "5...a6", "\xE9t\xE9", "_", "pawn"};
  std::mt19937 rng(7);
  RichDocument doc;
  doc.blob.style(1, StyleFields().set_size(20))
      .style(2, StyleFields().set_size(20).set_bold())
      .style(3, StyleFields().set_size(20).set_colour(12))
      .style(4, StyleFields().set_size(20).set_font("Courier New"))
      .style(5, StyleFields().set_size(24).set_italic())
      .style(6, StyleFields().set_size(32).set_bold());
  test::DiagramFields diagram;
  diagram.size = 5;
  std::string run;
  size_t paragraph = 0;
  while (doc.text.size() < bytes) {
    if (paragraph % 40 == 0) doc.add("Chapter heading", 6).paragraph_end(1);
    if (paragraph % 50 == 1 && doc.text.size() < 60000) {
      doc.add_object(1, {{9, test::diagram_data(diagram)}}).paragraph_end(1);
    }
    const size_t words = 40 + rng() % 60;
    if (paragraph % 3 == 0) doc.add("1. ", 1);
    for (size_t w = 0; w < words;) {
      run.clear();
      const size_t n = 2 + rng() % 8;
      for (size_t k = 0; k < n && w < words; ++k, ++w) {
        run += kWords[rng() % std::size(kWords)];
        run.push_back(' ');
      }
      const uint16_t style = rng() % 3 == 0 ? static_cast<uint16_t>(2 + rng() % 4) : 1;
      doc.add(run, style);
    }
    doc.paragraph_end(1);
    ++paragraph;
  }
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10;
  const RichDocument doc = generate(megabytes << 20);
  const std::vector<uint8_t> blob = doc.blob.bytes();
  const richtext::TextTournament tournament;
  const texts::AssetContext assets;

  double best_render = 1e9, best_copy = 1e9;
  size_t out_size = 0, copy_size = 0;
  for (int round = 0; round < 3; ++round) {
    double t0 = cpu_seconds();
    const Result<std::string> djot = richtext::rich_text_to_djot(doc.text, blob, tournament, assets);
    best_render = std::min(best_render, cpu_seconds() - t0);
    if (!djot) {
      std::fprintf(stderr, "conversion failed: %s\n", djot.status().message().c_str());
      return 1;
    }
    out_size = djot->size();

    t0 = cpu_seconds();
    std::string copy(doc.text.begin(), doc.text.end());
    best_copy = std::min(best_copy, cpu_seconds() - t0);
    copy_size = copy.size();
  }
  const double mb = static_cast<double>(doc.text.size()) / (1 << 20);
  std::printf("rich text: %.1f MB of text, %zu blob bytes, %.1f MB of djot\n", mb, blob.size(),
              static_cast<double>(out_size) / (1 << 20));
  std::printf("rich_text_to_djot: %.3f s (%.0f MB/s)\n", best_render, mb / best_render);
  std::printf("plain copy:        %.4f s (%.0f MB/s, %zu bytes)\n", best_copy, mb / best_copy, copy_size);
  std::printf("ratio: %.0fx the copy\n", best_render / best_copy);
  return 0;
}
