/*
 * Turns the dump's bytes into one map of records for the wanted positions. In load_eval_map a
 * single reader cuts numbered chunks at line feeds and passes them through a bounded channel to
 * workers, each with its own parser and result list. A line's FEN is hashed first, and its JSON is
 * parsed only when that key is wanted. Once the threads are joined, the chunk results are sorted
 * by number and merged, so the outcome does not depend on which worker took which chunk.
 */
#include "book_input/eval_dump.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "book_input/eval_score.h"
#include "book_input/reader_and_workers.h"
#include "polyglot/polyglot.h"

namespace tavrik {

namespace {

// Matched byte for byte against the raw line, so a line with a space after the colon counts as a
// fail.
constexpr std::string_view kFenKey = "\"fen\":\"";
constexpr uint64_t kProgressEvery = 50'000'000;

// The dump writes castling rights as KQkq; anything else (Shredder letters) is refused
// here, since the board reader also takes file letters for corner rooks.
bool castling_field_is_classic(std::string_view fen) {
  const size_t a = fen.find(' ');
  if (a == std::string_view::npos) return true;  // the board reader refuses it anyway
  const size_t b = fen.find(' ', a + 1);
  if (b == std::string_view::npos) return true;
  const size_t end = fen.find(' ', b + 1);
  // In "8/8/8/8/8/8/8/8 w KQ -" the spaces are at 15, 17 and 20, which gives a length of 2.
  // Without a third space the field runs to the end of the text.
  const std::string_view field = fen.substr(b + 1, end == std::string_view::npos ? end : end - b - 1);
  if (field == "-") return true;
  // Only the letters are tested; their order, repeats and an empty field are left to the board
  // reader.
  for (char c : field)
    if (c != 'K' && c != 'Q' && c != 'k' && c != 'q') return false;
  return true;
}

// The four-field FEN of the dump completed with "0 1", read strictly.
bool read_dump_fen(std::string_view fen, std::string& scratch, chess::Board& out) {
  if (!castling_field_is_classic(fen)) return false;
  scratch.assign(fen);
  scratch += " 0 1";
  chess::FenResult r = chess::Board::from_fen(scratch, chess::CastlingMode::kStandard);
  if (!r.board) return false;
  out = *r.board;
  return true;
}

// An integer that fits in i64; absent for floats, larger numbers, other types, no key.
std::optional<int64_t> int_field(simdjson::dom::element e, std::string_view name) {
  simdjson::dom::object obj;
  // get() returns an error code, so a true condition is the failure path, here and in from_json.
  if (e.get_object().get(obj)) return std::nullopt;
  simdjson::dom::element v;
  if (obj.at_key(name).get(v)) return std::nullopt;
  int64_t i;
  if (v.get_int64().get(i)) return std::nullopt;
  return i;
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Integers too large for 64 bits make the JSON reader refuse the whole line, yet they are
// only values that count as absent. Copies `line` with each such integer token replaced
// by a float (also absent); false when there was none to replace.
bool replace_huge_integers(std::string_view line, std::string& out) {
  out.clear();
  bool replaced = false;
  bool in_string = false;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Digits inside strings, such as those of a FEN, must be copied untouched, hence the in_string
    // state.
    if (in_string) {
      out += c;
      // An escaped character is copied together with its backslash, so \" does not end the string.
      if (c == '\\' && i + 1 < line.size()) {
        out += line[i + 1];
        i += 2;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      out += c;
      ++i;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t j = i;
      // Takes signs, points and exponents along, so that 1e30 is seen as one float and not as an
      // integer followed by other text.
      while (j < line.size() && (line[j] == '-' || line[j] == '+' || line[j] == '.' ||
                                 line[j] == 'e' || line[j] == 'E' || (line[j] >= '0' && line[j] <= '9')))
        ++j;
      const std::string_view token = line.substr(i, j - i);
      const std::string_view digits = token[0] == '-' ? token.substr(1) : token;
      const bool integer = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
                           (digits.size() == 1 || digits[0] != '0');
      // Twenty digits without a leading zero mean at least 10^19, beyond the i64 maximum of about
      // 9.2 * 10^18. int_field would call such a value absent anyway, so the float loses nothing.
      if (integer && digits.size() >= 20) {
        out += "0.5";
        replaced = true;
      } else {
        out += token;
      }
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return replaced;
}

}  // namespace

std::optional<chess::Move> parse_uci_move(std::string_view t) {
  if (t.size() != 4 && t.size() != 5) return std::nullopt;
  auto square = [&](size_t i) -> int {
    if (t[i] < 'a' || t[i] > 'h' || t[i + 1] < '1' || t[i + 1] > '8') return -1;
    return chess::make_square(t[i] - 'a', t[i + 1] - '1');
  };
  const int from = square(0);
  const int to = square(2);
  if (from < 0 || to < 0) return std::nullopt;
  chess::Move m{static_cast<chess::Square>(from), static_cast<chess::Square>(to), chess::kNoKind};
  if (t.size() == 5) {
    // Only the letter is checked: e2e4q is accepted too, because neither the piece nor the rank is
    // known here.
    switch (t[4]) {
      case 'n': m.promo = chess::kKnight; break;
      case 'b': m.promo = chess::kBishop; break;
      case 'r': m.promo = chess::kRook; break;
      case 'q': m.promo = chess::kQueen; break;
      default: return std::nullopt;
    }
  }
  return m;
}

chess::Move castling_to_king_takes_rook(const chess::Board& board, chess::Move m) {
  // A rook or queen going from e1 to g1 has the same text, so the piece on the square decides.
  // Polyglot codes castling as e1h1; a move already spelled that way matches no branch below and
  // keeps its form.
  if (board.piece_at(m.from).kind != chess::kKing) return m;
  constexpr chess::Square e1 = 4, c1 = 2, g1 = 6, a1 = 0, h1 = 7;
  constexpr chess::Square e8 = 60, c8 = 58, g8 = 62, a8 = 56, h8 = 63;
  if (m.from == e1 && m.to == c1) m.to = a1;
  else if (m.from == e1 && m.to == g1) m.to = h1;
  else if (m.from == e8 && m.to == c8) m.to = a8;
  else if (m.from == e8 && m.to == g8) m.to = h8;
  return m;
}

void insert_eval_keep_deeper(EvalMap& map, uint64_t key, EvalRecord&& record) {
  // try_emplace leaves its argument unmoved when the key exists, so the depth comparison and the
  // second move still see a whole record.
  auto [it, inserted] = map.try_emplace(key, std::move(record));
  if (!inserted && it->second.depth < record.depth) it->second = std::move(record);
}

// The buffers keep their capacity between lines. A parsed document belongs to `json` and is valid
// only until its next parse, so from_json has to finish first.
struct EvalLineParser::Impl {
  simdjson::dom::parser json;
  std::vector<char> padded;  // the line copied with the padding the JSON reader needs
  std::string fen;
  std::string rewritten;
  chess::Board board;

  EvalLineKind parse(std::string_view line, bool known_utf8, const WantedKeys& wanted, uint64_t& key,
                     EvalRecord& record);
  bool parse_json(std::string_view text, simdjson::dom::element& doc) {
    padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), text.data(), text.size());
    // The false tells simdjson not to copy the text for padding, which is why the resize above
    // must include it.
    return !json.parse(padded.data(), text.size(), false).get(doc);
  }
  EvalLineKind from_json(simdjson::dom::element doc, uint64_t& key, EvalRecord& record);
};

EvalLineKind EvalLineParser::Impl::parse(std::string_view line, bool known_utf8,
                                         const WantedKeys& wanted, uint64_t& key,
                                         EvalRecord& record) {
  // The cheap check: most lines are positions no book reaches.
  if (!known_utf8 && !simdjson::validate_utf8(line.data(), line.size())) return EvalLineKind::kFail;
  const void* hit = ::memmem(line.data(), line.size(), kFenKey.data(), kFenKey.size());
  if (hit == nullptr) return EvalLineKind::kFail;
  // For a line starting with {"fen":" the match is at 1 and the FEN begins at 1 + 7 = 8.
  const size_t fen_at = static_cast<size_t>(static_cast<const char*>(hit) - line.data()) + kFenKey.size();
  const void* quote = std::memchr(line.data() + fen_at, '"', line.size() - fen_at);
  if (quote == nullptr) return EvalLineKind::kFail;
  const std::string_view fen_text(line.data() + fen_at, static_cast<const char*>(quote) - (line.data() + fen_at));
  if (!read_dump_fen(fen_text, fen, board)) return EvalLineKind::kFail;
  // An unwanted line ends here with its JSON unread, so damage further on in it is not counted as
  // a fail.
  if (wanted.empty() || !wanted.contains(polyglot_key(board))) return EvalLineKind::kSkipped;

  simdjson::dom::element doc;
  if (!parse_json(line, doc)) {
    // Tried only after a refusal, so ordinary lines pay nothing. If no token was replaced, a
    // second parse would fail in the same way.
    if (!replace_huge_integers(line, rewritten)) return EvalLineKind::kFail;
    if (!parse_json(rewritten, doc)) return EvalLineKind::kFail;
  }
  return from_json(doc, key, record);
}

EvalLineKind EvalLineParser::Impl::from_json(simdjson::dom::element doc, uint64_t& key,
                                             EvalRecord& record) {
  simdjson::dom::object obj;
  if (doc.get_object().get(obj)) return EvalLineKind::kFail;
  std::string_view fen_text;
  if (obj.at_key("fen").get_string().get(fen_text)) return EvalLineKind::kFail;
  if (!read_dump_fen(fen_text, fen, record.board)) return EvalLineKind::kFail;
  key = polyglot_key(record.board);

  simdjson::dom::array evals;
  // An empty array must stop here, or `chosen` would be used without ever being set.
  if (obj.at_key("evals").get_array().get(evals) || evals.size() == 0) return EvalLineKind::kFail;
  // The deepest evaluation, then the one with most nodes; the last of equals wins.
  simdjson::dom::element chosen;
  int64_t best_depth = 0, best_knodes = 0;
  bool first = true;
  for (simdjson::dom::element e : evals) {
    const int64_t d = int_field(e, "depth").value_or(0);
    const int64_t k = int_field(e, "knodes").value_or(0);
    // With depth/knodes pairs 30/900, 36/100 and 36/100 the third is chosen. `first` admits the
    // opening entry even if its depth is negative.
    if (first || d > best_depth || (d == best_depth && k >= best_knodes)) {
      chosen = e;
      best_depth = d;
      best_knodes = k;
      first = false;
    }
  }
  simdjson::dom::object chosen_obj;
  simdjson::dom::array pvs;
  if (chosen.get_object().get(chosen_obj) || chosen_obj.at_key("pvs").get_array().get(pvs))
    return EvalLineKind::kFail;

  // The record may carry leftovers of a failed line, since parse_chunk resets it only after a
  // success. Board, moves, depth and best are all rewritten before kRecord is returned.
  record.moves.clear();
  record.depth = best_depth;
  const bool white = record.board.side_to_move() == chess::kWhite;
  bool scored = false;
  for (simdjson::dom::element pv : pvs) {
    if (!pv.is_object()) continue;
    int64_t score;
    // cp wins when both are present. Otherwise a mate in 3 becomes 30000 - 300 = 29700, and -3
    // becomes -29700.
    if (auto cp = int_field(pv, "cp")) {
      score = *cp;
    } else if (auto mate = int_field(pv, "mate")) {
      score = mate_score(*mate);
    } else {
      continue;
    }
    if (!scored) {
      record.best = score;
      scored = true;
    } else {
      // Scores are from White's side, so Black's best is the smallest: of 35 and -20, Black to
      // move gets -20.
      record.best = white ? std::max(record.best, score) : std::min(record.best, score);
    }
    std::string_view text;
    // The score has already entered `best`, so a variation without a readable move still counts
    // there and the line can yield a record with no moves.
    if (pv.get_object().at_key("line").get_string().get(text)) continue;
    size_t start = 0;
    while (start < text.size() && is_json_space(text[start])) ++start;
    size_t end = start;
    while (end < text.size() && !is_json_space(text[end])) ++end;
    const auto move = parse_uci_move(text.substr(start, end - start));
    if (!move) continue;
    const uint16_t code = polyglot_move(castling_to_king_takes_rook(record.board, *move));
    auto it = std::find_if(record.moves.begin(), record.moves.end(),
                           [&](const auto& p) { return p.first == code; });
    // When two variations start with the same move, the later score replaces the earlier one.
    if (it != record.moves.end()) {
      it->second = score;
    } else {
      record.moves.emplace_back(code, score);
    }
  }
  return scored ? EvalLineKind::kRecord : EvalLineKind::kFail;
}

EvalLineParser::EvalLineParser() : impl_(new Impl) {}
// Impl is complete only in this file, so it has to be deleted here; the deleted copy operations
// keep one owner per pointer.
EvalLineParser::~EvalLineParser() { delete impl_; }

EvalLineKind EvalLineParser::parse(std::string_view line, const WantedKeys& wanted, uint64_t& key,
                                   EvalRecord& record) {
  return impl_->parse(line, false, wanted, key, record);
}

void EvalLineParser::parse_chunk(std::string_view bytes, const WantedKeys& wanted,
                                 EvalChunkResult& result) {
  // Line feeds are ASCII, so a valid chunk has only valid lines; a damaged one is
  // checked line by line.
  const bool utf8 = simdjson::validate_utf8(bytes.data(), bytes.size());
  EvalRecord record;
  size_t at = 0;
  while (at < bytes.size()) {
    const void* nl = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    // "ab\n\ncd" gives three lines, the empty middle one counted as a fail. A line feed at the
    // very end adds no further line.
    const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    at = nl ? end + 1 : bytes.size();
    ++result.lines;
    uint64_t key = 0;
    switch (impl_->parse(line, utf8, wanted, key, record)) {
      case EvalLineKind::kSkipped: break;
      case EvalLineKind::kFail: ++result.fails; break;
      case EvalLineKind::kRecord:
        insert_eval_keep_deeper(result.map, key, std::move(record));
        // The insertion may or may not have moved the record away; either way the next line starts
        // from a fresh one.
        record = EvalRecord{};
        ++result.records;
        break;
    }
  }
}

Status read_eval_chunks(BookInput& dump, size_t chunk_size, Sender<EvalChunk>& out,
                        size_t max_line_bytes) {
  // With a size of 0 nothing would be read, and doubling the target would never make it grow.
  chunk_size = std::max<size_t>(chunk_size, 1);
  ByteBuffer buf;
  buf.reserve(chunk_size);
  size_t target = chunk_size;
  uint64_t seq = 0;
  for (;;) {
    bool eof = false;
    // Read straight into the chunk: a decoded block is copied once.
    while (buf.size() < target) {
      const size_t have = buf.size();
      buf.resize(target);
      size_t got = 0;
      Status err = dump.read(std::span<uint8_t>(buf.data() + have, target - have), got);
      // Shrinks to what arrived, as a read may return less than asked. Only a successful read of 0
      // bytes means the end.
      buf.resize(have + got);
      if (!err.is_ok()) return err;
      if (got == 0) {
        eof = true;
        break;
      }
    }
    if (eof) {
      if (!buf.empty()) out.send(EvalChunk{seq, std::move(buf)});
      return Status::ok();
    }
    const void* nl = ::memrchr(buf.data(), '\n', buf.size());
    if (nl == nullptr) {
      // One line fills the whole buffer: read on until its end is in.
      if (buf.size() > max_line_bytes) {
        return Status::input_error("evaluation dump line larger than 1 GiB");
      }
      // One byte beyond the limit is enough to prove a line too long, so the buffer need not
      // double past it.
      target = std::min(target * 2, max_line_bytes + 1);
      buf.reserve(target);
      continue;
    }
    // For "ab\ncd" the cut is 3 and the carry 2: "ab\n" is sent and "cd" opens the next buffer,
    // copied before this one is moved away.
    const size_t cut = static_cast<size_t>(static_cast<const uint8_t*>(nl) - buf.data()) + 1;
    const size_t carry = buf.size() - cut;
    ByteBuffer next;
    next.reserve(carry + chunk_size);
    next.insert(next.end(), buf.begin() + static_cast<std::ptrdiff_t>(cut), buf.end());
    buf.resize(cut);
    if (!out.send(EvalChunk{seq++, std::move(buf)})) return Status::ok();
    buf = std::move(next);
    // A carry can exceed the chunk size after a long line; the extra 1 makes the next round read
    // at least one new byte.
    target = std::max(chunk_size, carry + 1);
  }
}

std::vector<EvalChunkResult> parse_eval_lines(Receiver<EvalChunk>& in, const WantedKeys& wanted,
                                              std::atomic<uint64_t>& dump_lines, const EvalProgress& progress) {
  std::vector<EvalChunkResult> results;
  EvalLineParser parser;
  while (auto chunk = in.receive()) {
    EvalChunkResult r;
    r.seq = chunk->seq;
    parser.parse_chunk(std::string_view(reinterpret_cast<const char*>(chunk->bytes.data()), chunk->bytes.size()),
                       wanted, r);
    // Frees the chunk before waiting for another; the result holds no views into it.
    chunk.reset();
    const uint64_t before = dump_lines.fetch_add(r.lines, std::memory_order_relaxed);
    const uint64_t after = before + r.lines;
    // fetch_add hands each worker a separate range, so just one sees a given crossing. From
    // 49,990,000 with 20,000 lines the quotient goes from 0 to 1 and 50,000,000 is reported.
    if (after / kProgressEvery != before / kProgressEvery && progress) {
      progress(after / kProgressEvery * kProgressEvery);
    }
    results.push_back(std::move(r));
  }
  return results;
}

Result<EvalLoad> load_eval_map(BookInput& dump, const WantedKeys& wanted, size_t worker_count,
                               std::atomic<uint64_t>& dump_lines, size_t chunk_size,
                               const EvalProgress& progress) {
  const size_t workers = std::max<size_t>(worker_count, 1);

  // Each thread reports through its own slot, read only after it has been joined.
  Status reader_error;
  std::vector<std::vector<EvalChunkResult>> worker_results;
  if (Status s = reserve_thread_slots(worker_results, workers); !s) return s;
  // The bound makes a fast reader wait: 8 workers with 16 MiB chunks leave at most 16 chunks,
  // about 256 MiB, queued.
  auto [tx, rx] = make_channel<EvalChunk>(2 * workers);
  auto read = [&dump, &reader_error, chunk_size, tx = std::move(tx)]() mutable {
    reader_error = read_eval_chunks(dump, chunk_size, tx);
    // Closing comes after an error too; otherwise the workers would wait for chunks that never
    // come.
    tx.close();
  };
  Status ran = run_reader_and_workers(workers, std::move(read), std::move(rx), [&](size_t i, Receiver<EvalChunk>& chunks) {
    // Each worker writes only to its own slot, and the outer vector is not resized meanwhile, so
    // no lock is needed.
    worker_results[i] = parse_eval_lines(chunks, wanted, dump_lines, progress);
  });
  if (!ran) return ran;
  if (!reader_error.is_ok()) return reader_error;

  std::vector<EvalChunkResult> all;
  for (std::vector<EvalChunkResult>& results : worker_results)
    for (EvalChunkResult& r : results) all.push_back(std::move(r));
  // Equal depths keep the record inserted first, so ascending chunk numbers make the earliest line
  // in the dump win a tie.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
  EvalLoad load;
  for (EvalChunkResult& r : all) {
    load.dump_lines += r.lines;
    // Counts lines, not positions: a position that occurs twice adds 2 here but a single entry to
    // the map.
    load.matched_lines += r.records;
    load.parse_fail += r.fails;
    for (auto& [key, record] : r.map) insert_eval_keep_deeper(load.map, key, std::move(record));
  }
  return load;
}

}  // namespace tavrik
