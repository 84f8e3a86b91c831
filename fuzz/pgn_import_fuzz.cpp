// libFuzzer target for PGN reading and the import's way through a game: the stream split
// into games (lines, tags, byte-order mark, game boundaries), the FEN tag, the movetext
// walked into a GameBuilder, and the built game written back as PGN the way the export
// writes it. No database: the rows end here. The first byte picks the read size, so line
// and game boundaries fall at every place of the reader's buffer.
//
//   fuzz/run.sh [seconds] [targets...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/built_game.h"
#include "game/game_builder.h"
#include "io/byte_source.h"
#include "notation/fen_lenient.h"
#include "pgn/movetext.h"
#include "pgn/pgn_stream.h"
#include "pgn_build/build_handler.h"
#include "pgn_writer/pgn_game_writer.h"

using namespace tavrik;

namespace {

class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  ReadResult read(char* buf, size_t n) override {
    const size_t take = std::min(n, size_ - at_);
    std::memcpy(buf, data_ + at_, take);
    at_ += take;
    return {take, std::nullopt};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void import_game(const PgnGameText& game) {
  if (game.oversized) return;
  std::optional<LenientFen> start;
  for (const TagPair& tag : game.tags) {
    if (tag.name == "FEN") start = parse_fen_lenient(tag.value);
  }
  GameBuilder builder(start ? start->board : chess::Board::startpos());
  PgnBuildHandler handler;
  handler.builder = &builder;
  walk_movetext(game.movetext, handler);
  BuiltGame built = std::move(builder).finish();
  if (handler.failure) return;

  GameRow row;
  copy_built_summary(built, row);
  ExportGame out;
  out.moves = std::move(built.moves);
  if (start) out.starting_fen = start->text;
  for (const TagPair& tag : game.tags) {
    if (tag.name == "White") out.white = tag.value;
    if (tag.name == "Event") out.event = tag.value;
  }
  std::vector<ExportAnnotations::Entry> notes;
  for (size_t i = built.first_annotation; i < built.annotations.size(); ++i) {
    const AnnotationRow a = built.annotations[i];
    ExportAnnotation e;
    if (a.nags) e.nags.assign(a.nags->begin(), a.nags->end());
    if (a.comment) e.comment.emplace(*a.comment);
    if (a.starting_comment) e.starting_comment.emplace(*a.starting_comment);
    notes.emplace_back(a.move_id, std::move(e));
  }
  out.annotations = ExportAnnotations(std::move(notes));
  const FormattedGame text = format_pgn_game(out);
  (void)text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr size_t kReadSizes[] = {1, 2, 3, 7, 64, 4096, 8192};
  PgnStreamOptions options;
  options.read_size = kReadSizes[data[0] % std::size(kReadSizes)];
  MemorySource source(data + 1, size - 1);
  const auto error =
      read_pgn_stream(source, options, [](const PgnGameText& game) { import_game(game); });
  (void)error;
  return 0;
}
