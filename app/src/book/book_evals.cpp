/*
 * Prices book moves from an evaluation dump, cuts those that lose too much and rescales the
 * weights of the rest. apply_evals_filter drives a run: it opens the log, then the dump, and hands
 * both to filter_book_by_evals. That sorts a copy of the entries, loads the records of the book
 * positions and their children in one scan, and judges the moves position by position in
 * price_group. The resulting rows stay parallel to the sorted entries, which the log, the counts
 * and the final selection all rely on.
 */
#include "book/book_evals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <simdjson.h>

#include "book_input/eval_dump.h"
#include "book_input/eval_score.h"
#include "io/file.h"
#include "io/write_target.h"
#include "output/line_output.h"
#include "polyglot/polyglot.h"
#include "text/json_line.h"

namespace tavrik {

namespace {

const char* source_name(PriceSource s) {
  switch (s) {
    case PriceSource::kPv: return "pv";
    case PriceSource::kChild: return "child";
    case PriceSource::kNone: break;
  }
  return "none";
}

std::string optional_json(const std::optional<int64_t>& v) {
  return v ? std::to_string(*v) : "null";
}

// Fills the buffer from the last digit backwards, so the text has a fixed width with leading
// zeros: 0x1c with 4 digits gives "001c". Bits above the requested digits are dropped, and digits
// must not exceed the 17 bytes of the buffer.
std::string hex_text(uint64_t v, int digits) {
  char buf[17];
  for (int i = digits - 1; i >= 0; --i) {
    buf[i] = "0123456789abcdef"[v & 15];
    v >>= 4;
  }
  return std::string(buf, static_cast<size_t>(digits));
}

// Keys in sorted order, as in every line of the debug log.
std::string summary_line(const EvalFilterStats& s) {
  const std::pair<const char*, uint64_t> counts[] = {{"children_indexed", s.children_indexed},
                                                     {"cut", s.cut},
                                                     {"debug_records", s.debug_records},
                                                     {"dump_lines", s.dump_lines},
                                                     {"kept", s.kept},
                                                     {"matched_lines", s.matched_lines},
                                                     {"parse_fail", s.parse_fail},
                                                     {"positions_emptied", s.positions_emptied},
                                                     {"positions_indexed", s.positions_indexed},
                                                     {"priced", s.priced}};
  JsonLine line;
  for (const auto& [key, count] : counts) line.add(key, count);
  return line.add("type", "filter_summary").add("unpriced", s.unpriced).text();
}

// Rows of one position's book moves (`group` in entry order).
void price_group(std::span<const BookEntry> group, const EvalMap& evals, int64_t min_gap,
                 int64_t max_after_cp, std::vector<GapRow>& rows) {
  uint64_t weight_sum = 0;
  for (const BookEntry& e : group) weight_sum += e.weight;
  // The rows vector already holds earlier positions, so move i of this group is rows[first_row +
  // i].
  const size_t first_row = rows.size();
  for (const BookEntry& e : group) {
    GapRow row;
    row.key = e.key;
    row.move = e.move;
    row.weight = e.weight;
    row.n_book = group.size();
    row.share = weight_sum == 0 ? 0.0 : static_cast<double>(e.weight) / static_cast<double>(weight_sum);
    rows.push_back(row);
  }
  // The group must not be empty. Its rows are pushed before this lookup so that a position without
  // a record still has one row per entry; those rows keep their defaults, with no gap and no cut.
  const auto found = evals.find(group.front().key);
  if (found == evals.end()) return;
  const EvalRecord& p = found->second;
  // Scores are kept from White's side; multiplying by sign turns them into the view of the player
  // who moves, where larger is better.
  const int sign = p.board.side_to_move() == chess::kWhite ? 1 : -1;

  chess::MoveList legal;
  p.board.legal_moves(legal);

  std::vector<std::optional<int64_t>> scores(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    GapRow& row = rows[first_row + i];
    row.pdepth = p.depth;
    // A score in the position's own record wins; the child's record is consulted only when the
    // move is not scored there.
    if (const int64_t* s = p.score_of(row.move)) {
      row.src = PriceSource::kPv;
      scores[i] = *s;
      continue;
    }
    // The book move is not decoded. Each legal move is encoded and compared instead, so a book
    // move that is not legal here matches nothing and stays unpriced.
    for (const chess::Move m : legal) {
      if (polyglot_move(m) != row.move) continue;
      chess::Board child = p.board;
      child.play(m);
      const auto c = evals.find(polyglot_key(child));
      if (c != evals.end()) {
        row.src = PriceSource::kChild;
        // Taken without a change of sign although the other side is to move in the child, because
        // both records count from White's side.
        scores[i] = c->second.best;
        row.cdepth = c->second.depth;
      }
      break;
    }
  }

  // A lone book move is measured against the record's own best score, which may belong to a move
  // outside the book. With several moves the best priced one among them is the yardstick. For
  // White with scores 30 and -80, best is 30 and the gaps are 0 and 110; with min_gap 100 and
  // max_after_cp -50 only the second is cut.
  int64_t best = p.best;
  if (group.size() > 1) {
    bool any = false;
    for (const auto& s : scores) {
      if (!s) continue;
      // Widened to 128 bits because negating the smallest int64_t would overflow.
      if (!any || __int128{*s} * sign > __int128{best} * sign) best = *s;
      any = true;
    }
  }
  for (size_t i = 0; i < group.size(); ++i) {
    if (!scores[i]) continue;
    GapRow& row = rows[first_row + i];
    row.gap = score_gap(best, *scores[i], sign);
    row.after_cp = mover_score(*scores[i], sign);
    row.cut = *row.gap >= min_gap && *row.after_cp <= max_after_cp;
  }
}

// Entries with equal key and move compare as equivalent, so the stable sort of the input leaves
// duplicates in the order they came.
bool by_key_move(const BookEntry& a, const BookEntry& b) {
  return a.key != b.key ? a.key < b.key : a.move < b.move;
}

// The last component of a path, as a file-name accessor would give it: trailing
// separators and "." components are passed over; none for "/", "..", "".
std::optional<std::string> last_component(const std::string& path) {
  // For "a/b/./" the loop drops the slash, then "/.", and goes round again to leave "a/b", whose
  // last component is "b".
  std::string_view p = path;
  for (;;) {
    while (!p.empty() && p.back() == '/') p.remove_suffix(1);
    if (p == ".") return std::nullopt;
    if (p.size() >= 2 && p.substr(p.size() - 2) == "/.") {
      p.remove_suffix(2);
      continue;
    }
    break;
  }
  if (p.empty()) return std::nullopt;
  const size_t slash = p.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  return std::string(name);
}

}  // namespace

std::string format_json_double(double v) {
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  // JSON has no notation for infinities or NaN.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  // Without a precision, to_chars yields the shortest digits that read back to the same value. The
  // digits and exponent are then taken apart and laid out again below.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is left
  // for it to read.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp);
  const int length = static_cast<int>(digits.size());
  const int kk = exp + 1;  // where the decimal point goes, counted from the first digit
  // The number of zeros to append, negative when the point falls within or before the digits. 1500
  // has digits "15" and exponent 3, so kk is 4, k is 2 and the text is "1500.0". 12.5 has digits
  // "125" and kk 2, which splits them after the second digit. 1.5e-7 has kk -6, too small for
  // fixed notation.
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

std::string gap_record_line(const GapRow& row) {
  return JsonLine()
      .add_raw("after_cp", optional_json(row.after_cp))
      .add_raw("cdepth", optional_json(row.cdepth))
      .add_raw("gap", optional_json(row.gap))
      .add("key", hex_text(row.key, 16))
      .add("move", hex_text(row.move, 4))
      .add("n_book", row.n_book)
      .add("pdepth", row.pdepth)
      .add_raw("share", format_json_double(row.share))
      .add("src", source_name(row.src))
      .add("type", "gap")
      .add("verdict", row.cut ? "cut" : "keep")
      .add("weight", row.weight)
      .text();
}

Result<EvalFilterResult> filter_book_by_evals(
    const std::vector<BookEntry>& entries_in, const ChildIndex& child_index, BookInput& dump,
    int64_t min_gap, int64_t max_after_cp, size_t worker_count, ErrorLog& debug_log,
    std::atomic<uint64_t>& dump_lines) {
  // The caller's entries are left alone; sorting the copy brings the moves of a position together,
  // as the grouping loops below need.
  std::vector<BookEntry> entries = entries_in;
  std::stable_sort(entries.begin(), entries.end(), by_key_move);

  // Book positions, and the positions one book move later.
  WantedKeys book_positions;
  for (const BookEntry& e : entries) book_positions.insert(e.key);
  // Both sets go into a single load, so child keys have to be collected before the dump is read. A
  // move without an indexed child adds nothing here.
  WantedKeys wanted = book_positions;
  for (const BookEntry& e : entries)
    if (const uint64_t* child = child_index.find(e.key, e.move)) wanted.insert(*child);

  // Called on the parse workers, which cannot stop the load: the first line that cannot be
  // printed is the failure, once the dump has been read.
  std::mutex progress_mutex;
  Status unprinted;
  auto loaded =
      load_eval_map(dump, wanted, worker_count, dump_lines, kEvalChunkSize, [&](uint64_t lines) {
        std::lock_guard lock(progress_mutex);
        if (unprinted.is_ok()) {
          unprinted = print_stderr_line(JsonLine().add("records", lines).text());
        }
      });
  // Checked before the load's own result, so a failed progress line is reported even if the load
  // failed as well.
  if (!unprinted.is_ok()) return unprinted;
  if (!loaded) return loaded.status();
  EvalLoad& load = *loaded;
  const EvalMap& evals = load.map;

  EvalFilterResult result;
  EvalFilterStats& st = result.stats;
  st.dump_lines = load.dump_lines;
  st.matched_lines = load.matched_lines;
  st.parse_fail = load.parse_fail;
  WantedKeys indexed;
  for (uint64_t key : book_positions)
    if (evals.contains(key)) indexed.insert(key);
  st.positions_indexed = indexed.size();
  if (!entries.empty() && st.positions_indexed > 0) {
    WantedKeys children;
    for (const BookEntry& e : entries) {
      if (!indexed.contains(e.key)) continue;
      const uint64_t* child = child_index.find(e.key, e.move);
      // A child that is itself an indexed book position is already in positions_indexed and is not
      // counted twice.
      if (child == nullptr || indexed.contains(*child)) continue;
      if (evals.contains(*child)) children.insert(*child);
    }
    st.children_indexed = children.size();
  }

  std::vector<GapRow> rows;
  rows.reserve(entries.size());
  for (size_t at = 0; at < entries.size();) {
    size_t end = at + 1;
    while (end < entries.size() && entries[end].key == entries[at].key) ++end;
    price_group(std::span<const BookEntry>(entries.data() + at, end - at), evals, min_gap,
                max_after_cp, rows);
    at = end;
  }
  // Rows follow the sorted entries, so they are in key, move order already.
  if (debug_log.file) {
    for (const GapRow& row : rows) write_capped_text_line(debug_log, gap_record_line(row));
  }

  std::vector<BookEntry>& kept = result.entries;
  for (size_t at = 0; at < rows.size();) {
    size_t end = at + 1;
    while (end < rows.size() && rows[end].key == rows[at].key) ++end;
    const size_t first_kept = kept.size();
    uint16_t top = 0;
    // rows[i] describes entries[i], so the verdict of a row decides directly whether its entry is
    // kept. Cut moves count as priced too.
    for (size_t i = at; i < end; ++i) {
      if (rows[i].gap) ++st.priced;
      if (rows[i].cut) continue;
      kept.push_back(entries[i]);
      top = std::max(top, entries[i].weight);
    }
    if (kept.size() == first_kept) ++st.positions_emptied;
    for (size_t i = first_kept; i < kept.size(); ++i) {
      // Scales the survivors so that the heaviest gets 65535, in positions that lost nothing as
      // well. If a move of weight 200 is cut and 100 and 50 remain, they become 65535 and 32768.
      // The lower clamp keeps a surviving move from ending at weight 0, also when all weights were
      // 0.
      const double w = top == 0 ? 0.0 : std::round(kept[i].weight * 65535.0 / top);
      kept[i].weight = static_cast<uint16_t>(std::clamp(w, 1.0, 65535.0));
    }
    at = end;
  }
  std::sort(kept.begin(), kept.end(), by_key_move);

  st.unpriced = rows.size() - st.priced;
  st.cut = entries.size() - kept.size();
  st.kept = kept.size();
  // Read before the summary is written; that line goes straight to the file, past the cap.
  st.debug_records = debug_log.issues;
  result.cut = st.cut;
  result.unpriced = st.unpriced;

  if (debug_log.file) {
    const std::string line = summary_line(st) + "\n";
    std::fwrite(line.data(), 1, line.size(), debug_log.file.get());
    std::fflush(debug_log.file.get());
    debug_log.file.reset();
  }
  return result;
}

Result<ErrorLog> open_debug_log(const std::optional<std::string>& path, uint64_t limit) {
  return open_capped_log(path, limit, "debug log");
}

void write_evals_source(ErrorLog& log, const std::string& evals_path) {
  const io::SysResult<io::FileStatus> st = io::status(evals_path);
  if (!st.ok()) return;
  const std::optional<std::string> name = last_component(evals_path);
  JsonLine record;
  record.add("bytes", st.value.size);
  if (st.value.modified >= 0) {
    record.add("mtime", st.value.modified);
  } else {
    record.add_null("mtime");
  }
  // A missing name, or one that is not valid UTF-8, makes the record carry the path as given.
  record
      .add("path", name && simdjson::validate_utf8(name->data(), name->size()) ? *name : evals_path)
      .add("type", "evals_source");
  write_capped_text_line(log, record.text());
}

Status refuse_debug_log_over_other_files(const MakeBookOptions& o) {
  // The log is opened only by a normal build with --evals.
  if (!o.debug_log || !o.evals || o.converge || o.stats) return Status::ok();
  // The book written after the filter would replace a log at its own path.
  const char* what = io::writes_reach(*o.debug_log, *o.evals)   ? "--evals"
                     : io::writes_reach(*o.debug_log, o.input)  ? "--input"
                     : io::writes_reach(*o.debug_log, o.output) ? "--output"
                                                                : nullptr;
  if (what == nullptr) return Status::ok();
  return Status::usage_error("make-book: --debug-log " + *o.debug_log + " is the " + what +
                             " file; refusing to overwrite it");
}

Status apply_evals_filter(const MakeBookOptions& o, size_t worker_count, const ChildIndex& child_index,
                          std::vector<BookEntry>& entries) {
  Result<ErrorLog> opened_log = open_debug_log(o.debug_log, o.debug_log_limit);
  if (!opened_log) return opened_log.status();
  ErrorLog& log = *opened_log;
  // Comes before the filter, which closes the log at its end, so this record precedes the gap
  // records. o.evals must hold a path.
  write_evals_source(log, *o.evals);
  // An input error is the dump's; anything else is handed on as it is.
  auto scanning = [&](const Status& failed) {
    if (failed.code() != StatusCode::input_error) return failed;
    return Status::input_error("Error scanning --evals dump " + *o.evals + ": " + failed.message());
  };
  auto opened = open_book_input(*o.evals, worker_count);
  if (!opened) return scanning(opened.status());
  BookInput& dump = **opened;
  std::atomic<uint64_t> dump_lines{0};
  auto filtered = filter_book_by_evals(entries, child_index, dump, o.min_gap, o.max_after_cp,
                                       worker_count, log, dump_lines);
  if (!filtered) return scanning(filtered.status());
  EvalFilterResult& r = *filtered;
  if (Status printed = print_stderr_line(JsonLine()
                                             .add("filtered", true)
                                             .add("cut", r.cut)
                                             .add("kept", r.entries.size())
                                             .add("unpriced", r.unpriced)
                                             .text());
      !printed.is_ok()) {
    return printed;
  }
  // Replaced only once everything has succeeded, so a failure leaves the caller's entries as they
  // were. The kept count above has to be read before this move.
  entries = std::move(r.entries);
  return Status::ok();
}

}  // namespace tavrik
