// libFuzzer target for the 2CB readers: the game stream, annotation records, guiding-text
// records and the name-file lookups. The first byte picks the reader, the rest is the
// record content (framed here) or the whole name file.
//
//   fuzz/run.sh 120 twocb_fuzz
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "chessbase/decode_scratch.h"
#include "chessbase/twocb/annotations.h"
#include "chessbase/twocb/game_stream.h"
#include "chessbase/twocb/lid_file.h"
#include "chessbase/twocb/record_frame.h"
#include "chessbase/twocb/text_record.h"

using namespace tavrik::chessbase;

namespace {

// The content inside a frame whose length field fits it.
std::vector<uint8_t> framed(std::span<const uint8_t> content) {
  std::vector<uint8_t> f(24 + (content.size() < 2 ? 2 : content.size()), 0);
  for (int i = 0; i < 8; ++i) f[i] = static_cast<uint8_t>(kRecordMagic >> (8 * i));
  const uint32_t length = static_cast<uint32_t>(f.size() - 26);
  std::memcpy(f.data() + 8, &length, 4);
  if (!content.empty()) std::memcpy(f.data() + 24, content.data(), content.size());
  return f;
}

uint32_t number_at(std::span<const uint8_t> d, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < d.size(); ++i) v |= uint32_t{d[at + i]} << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameDecodeScratch scratch;  // reused, as each import worker keeps one
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 5;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  switch (mode) {
    case 0: {
      const std::vector<uint8_t> f = framed(rest);
      auto game = twocb_decode_game(f, scratch);
      (void)game;
      break;
    }
    case 1: {
      const std::vector<uint8_t> f = framed(rest);
      TwoCbAnnotationRead r = twocb_game_annotations(f);
      (void)r;
      break;
    }
    case 2: {
      const std::vector<uint8_t> f = framed(rest);
      std::vector<tavrik::chessbase::TextTitle> titles = {{'*', "t"}, {0x135, std::string("\0x", 2)}};
      auto text = twocb_text_record(f, titles);
      (void)text;
      break;
    }
    case 3: {
      const LidFile lid(rest);
      for (uint32_t n : {0u, 1u, 2u, number_at(rest, 0) & 0xFF, number_at(rest, 4)}) {
        (void)lid.player(n);
        (void)lid.annotator(n);
        (void)lid.tournament(n);
        (void)lid.source(n);
        (void)lid.team(n);
        (void)lid.text_titles(n);
      }
      break;
    }
    case 4: {
      // The raw bytes as a data file with frames at offsets the bytes name.
      for (size_t at : {size_t{0}, static_cast<size_t>(number_at(rest, 0) % (rest.size() + 1))}) {
        auto frame = read_framed_record(rest, at);
        if (!frame) continue;
        (void)twocb_decode_game(*frame, scratch);
        (void)twocb_game_annotations(*frame);
        (void)twocb_text_record(*frame, {});
      }
      break;
    }
  }
  return 0;
}
