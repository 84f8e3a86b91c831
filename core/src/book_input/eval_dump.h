// Reading the cloud-evaluation dump (JSON lines, one position per line) for the few
// positions a book needs: a reader thread cuts the stream into chunks of whole lines,
// parse workers drop unwanted lines after a cheap text check and parse the rest as JSON.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/status.h"
#include "book_input/book_input.h"
#include "chess/board.h"
#include "io/byte_buffer.h"

namespace tavrik {

// The deepest evaluation of one wanted position.
struct EvalRecord {
  // Score (centipawns, White's side) per Polyglot code of a variation's first move.
  std::vector<std::pair<uint16_t, int64_t>> moves;
  int64_t depth = 0;
  // Best score for the side to move among the variations, still from White's side.
  int64_t best = 0;
  chess::Board board;  // the line's position, halfmove 0 and fullmove 1

  const int64_t* score_of(uint16_t move) const {
    for (const auto& [m, s] : moves)
      if (m == move) return &s;
    return nullptr;
  }
};

// Polyglot key -> record; at most one record per key.
using EvalMap = std::unordered_map<uint64_t, EvalRecord>;
using WantedKeys = std::unordered_set<uint64_t>;

struct EvalChunk {
  uint64_t seq = 0;
  ByteBuffer bytes;  // whole lines; the last one of the dump may lack its line feed
};

struct EvalChunkResult {
  EvalMap map;
  uint64_t seq = 0;
  uint64_t lines = 0;    // every line of the chunk
  uint64_t records = 0;  // lines that produced a record
  uint64_t fails = 0;    // unusable lines
};

inline constexpr size_t kEvalChunkSize = size_t{1} << 24;
// A dump line longer than this is an input error rather than an ever-growing buffer.
inline constexpr size_t kMaxEvalLineBytes = size_t{1} << 30;

struct EvalLoad {
  EvalMap map;
  uint64_t dump_lines = 0;
  uint64_t matched_lines = 0;
  uint64_t parse_fail = 0;
};

// Told the number of dump lines read each time it passes a multiple of 50,000,000, once
// per multiple; called on the parse workers, so calls for two multiples may overlap.
using EvalProgress = std::function<void(uint64_t lines)>;

// Streams the whole dump once on one reader and `worker_count` parse workers and merges
// their records in dump order. `dump_lines` is advanced once per chunk. An input error
// (the dump's) when it cannot be read; an internal error when a thread cannot be started
// or fails.
Result<EvalLoad> load_eval_map(BookInput& dump, const WantedKeys& wanted, size_t worker_count,
                               std::atomic<uint64_t>& dump_lines, size_t chunk_size = kEvalChunkSize,
                               const EvalProgress& progress = {});

// The reader thread's body: sends chunks of whole lines of about `chunk_size` bytes (a
// longer line grows the buffer until its line feed is in). Ends quietly when no worker is
// left to receive.
Status read_eval_chunks(BookInput& dump, size_t chunk_size, Sender<EvalChunk>& out,
                        size_t max_line_bytes = kMaxEvalLineBytes);

// What one dump line gives.
enum class EvalLineKind { kSkipped, kRecord, kFail };

// Per-worker parser state, reused from line to line.
class EvalLineParser {
 public:
  EvalLineParser();
  ~EvalLineParser();
  EvalLineParser(const EvalLineParser&) = delete;
  EvalLineParser& operator=(const EvalLineParser&) = delete;

  // `line` without its line feed. On kRecord, `key` and `record` hold the result.
  EvalLineKind parse(std::string_view line, const WantedKeys& wanted, uint64_t& key,
                     EvalRecord& record);

  // Every line of one chunk, counted and recorded into `result`.
  void parse_chunk(std::string_view bytes, const WantedKeys& wanted, EvalChunkResult& result);

 private:
  struct Impl;
  Impl* impl_;
};

// A worker's body: parses chunks until the channel is closed and empty.
std::vector<EvalChunkResult> parse_eval_lines(Receiver<EvalChunk>& in, const WantedKeys& wanted,
                                              std::atomic<uint64_t>& dump_lines, const EvalProgress& progress = {});

// Inserts, or replaces a record of smaller depth; equal depths keep the record present.
void insert_eval_keep_deeper(EvalMap& map, uint64_t key, EvalRecord&& record);

// King moves from e1/e8 to the c- or g-file become the king taking its corner rook; any
// other move is returned unchanged (legality and colour are not tested).
chess::Move castling_to_king_takes_rook(const chess::Board& board, chess::Move move);

// A coordinate move (e2e4, e7e8q); nothing when the text is not one.
std::optional<chess::Move> parse_uci_move(std::string_view text);

}  // namespace tavrik
