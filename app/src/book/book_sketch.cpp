#include "book/book_sketch.h"

#include <sys/mman.h>

#include <algorithm>

#include "base/checked_worker.h"
#include "io/mapped_bytes.h"

namespace tavrik {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

uint32_t sketch_bits_for(std::optional<uint64_t> limit, uint32_t max_ply, std::optional<uint64_t> input_plies) {
  uint64_t n = UINT64_MAX;
  if (limit && (max_ply == 0 || *limit <= UINT64_MAX / max_ply)) n = *limit * max_ply;
  if (input_plies) n = std::min(n, *input_plies);
  const uint64_t v = std::max<uint64_t>(n, 65536) - 1;
  const uint32_t bits = 64 - static_cast<uint32_t>(__builtin_clzll(v));
  return std::min(bits, SKETCH_MAX_BITS);
}

uint64_t PositionSketch::default_sparse_limit(uint32_t bits) {
  // Per noted key: 8 bytes of notes and at most 4 slots of 8 bytes in each of the 4 sparse
  // rows (half full at most, and just grown) make 136 bytes; the dense rows take 16 bytes
  // per column.
  const uint32_t b = std::clamp<uint32_t>(bits, 1, SKETCH_MAX_BITS);
  return ((uint64_t{SKETCH_ROWS} * sizeof(uint32_t)) << b) / (2 * 136);
}

Result<std::unique_ptr<PositionSketch>> PositionSketch::create(uint32_t bits) {
  return create(bits, default_sparse_limit(bits));
}

Result<std::unique_ptr<PositionSketch>> PositionSketch::create(uint32_t bits, uint64_t sparse_limit) {
  bits = std::clamp<uint32_t>(bits, 1, SKETCH_MAX_BITS);
  const size_t bytes = (size_t{SKETCH_ROWS} << bits) * sizeof(uint32_t);
  // Anonymous pages read as zero and are only backed once written.
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return Status::internal_error("cannot allocate the position sketch");
  return std::unique_ptr<PositionSketch>(
      new PositionSketch(bits, sparse_limit, static_cast<std::atomic<uint32_t>*>(p)));
}

PositionSketch::PositionSketch(uint32_t bits, uint64_t sparse_limit, std::atomic<uint32_t>* counters)
    : bits_(bits),
      mask_((uint64_t{1} << bits) - 1),
      bytes_((size_t{SKETCH_ROWS} << bits) * sizeof(uint32_t)),
      sparse_limit_(sparse_limit),
      counters_(counters) {}

PositionSketch::~PositionSketch() { ::munmap(counters_, bytes_); }

void PositionSketch::report(SketchNotes& notes) {
  const uint64_t added = notes.unreported;
  notes.unreported = 0;
  if (noted_.fetch_add(added, std::memory_order_relaxed) + added <= sparse_limit_) return;
  go_dense();
  flush(notes);
}

void PositionSketch::go_dense() {
  // Counters are hit at random and the dense rows are only used for inputs with many
  // positions, which touch nearly every page: large pages save most of the page faults.
  if (!dense_.exchange(true)) io::advise_large_pages(counters_, bytes_);
}

void PositionSketch::flush(SketchNotes& notes) {
  for (const uint64_t key : notes.keys) add_dense(key);
  std::vector<uint64_t>().swap(notes.keys);
  notes.unreported = 0;
}

void PositionSketch::sort_columns(std::vector<uint32_t>& columns, std::vector<uint32_t>& scratch,
                                  uint32_t bits) {
  constexpr uint32_t kDigit = 11;
  constexpr size_t kBuckets = size_t{1} << kDigit;
  scratch.resize(columns.size());
  size_t counts[kBuckets];
  for (uint32_t shift = 0; shift < bits; shift += kDigit) {
    std::fill(std::begin(counts), std::end(counts), 0);
    for (const uint32_t c : columns) ++counts[(c >> shift) & (kBuckets - 1)];
    // A digit all columns share (the part's own top bits) needs no pass.
    if (std::find(std::begin(counts), std::end(counts), columns.size()) != std::end(counts))
      continue;
    size_t at = 0;
    for (size_t& n : counts) {
      const size_t here = n;
      n = at;
      at += here;
    }
    for (const uint32_t c : columns) scratch[counts[(c >> shift) & (kBuckets - 1)]++] = c;
    columns.swap(scratch);
  }
}

void PositionSketch::store_runs(uint32_t row, const std::vector<uint32_t>& sorted, uint32_t floor) {
  // Each part gets room for its own kept columns only (one task may sort every part).
  size_t kept[kParts] = {};
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i >= floor) ++kept[part_of(sorted[i])];
    i = j;
  }
  for (uint32_t p = 0; p < kParts; ++p) {
    if (kept[p] != 0) sparse_[row][p].reserve(kept[p]);
  }
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i >= floor) {
      const uint64_t n = j - i;
      sparse_[row][part_of(sorted[i])].put(sorted[i],
                                           n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n));
    }
    i = j;
  }
}

Status PositionSketch::settle(const std::vector<SketchNotes*>& notes, size_t threads,
                              uint32_t floor) {
  size_t total = 0;
  for (const SketchNotes* n : notes) total += n->keys.size();
  // Past the limit the counters go to the dense rows also when no writer saw it reached.
  if (total > sparse_limit_) go_dense();
  const bool to_dense = dense();

  // A few keys are not worth a thread; then each row is one task. On threads, each part of
  // a row is one: the tasks share no counter, so each reads all the keys and counts those
  // of its own part.
  const bool on_threads = total >= (size_t{1} << 15) && threads > 1;
  const uint32_t tasks = on_threads ? SKETCH_ROWS * kParts : SKETCH_ROWS;
  floor = std::max<uint32_t>(floor, 1);
  std::atomic<uint32_t> next_task{0};
  auto run_tasks = [&] {
    std::vector<uint32_t> columns;
    std::vector<uint32_t> scratch;
    for (uint32_t task; (task = next_task.fetch_add(1, std::memory_order_relaxed)) < tasks;) {
      const uint32_t row = on_threads ? task / kParts : task;
      const uint32_t part = on_threads ? task % kParts : kParts;  // kParts: every part
      if (to_dense) {
        for (const SketchNotes* n : notes) {
          for (const uint64_t key : n->keys) {
            const uint32_t c = column(row, key);
            if (part == kParts || part_of(c) == part) bump(counters_[(size_t{row} << bits_) + c]);
          }
        }
        continue;
      }
      // Sparse rows are counted by sorting the columns hit: runs of equal columns are
      // their counts, read in order instead of at random.
      columns.clear();
      columns.reserve(part == kParts ? total : total / kParts + total / (8 * kParts) + 64);
      for (const SketchNotes* n : notes) {
        for (const uint64_t key : n->keys) {
          const uint32_t c = column(row, key);
          if (part == kParts || part_of(c) == part) columns.push_back(c);
        }
      }
      sort_columns(columns, scratch, bits_);
      store_runs(row, columns, floor);
    }
  };
  const size_t helper_count = on_threads ? std::min<size_t>(threads, tasks) - 1 : 0;
  Status status;
  std::vector<CheckedWorker> helpers;
  helpers.reserve(helper_count);
  for (size_t i = 0; i < helper_count; ++i) {
    Result<CheckedWorker> helper = CheckedWorker::start(run_tasks);
    if (!helper) {
      status = Status::internal_error("failed to spawn thread");
      next_task.store(tasks);  // the started ones stop at their next task
      break;
    }
    helpers.push_back(std::move(*helper));
  }
  if (status.is_ok()) run_tasks();
  for (CheckedWorker& helper : helpers) {
    if (Status joined = helper.join("worker thread panicked"); !joined.is_ok() && status.is_ok()) {
      status = std::move(joined);
    }
  }
  for (SketchNotes* n : notes) {
    std::vector<uint64_t>().swap(n->keys);
    n->unreported = 0;
  }
  return status;
}

void PositionSketch::SparseRow::put(uint32_t column, uint32_t count) {
  if ((size_ + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  size_t i = column & mask;
  while (slots_[i].column_plus_1 != 0) i = (i + 1) & mask;
  slots_[i] = Slot{column + 1, count};
  ++size_;
}

uint32_t PositionSketch::SparseRow::count(uint32_t column) const {
  if (slots_.empty()) return 0;
  const size_t mask = slots_.size() - 1;
  for (size_t i = column & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.column_plus_1 == column + 1) return s.count;
    if (s.column_plus_1 == 0) return 0;
  }
}

void PositionSketch::SparseRow::reserve(size_t columns) {
  size_t want = 1024;
  while (want < 2 * columns) want *= 2;
  if (want > slots_.size()) rehash(want);
}

void PositionSketch::SparseRow::grow() { rehash(slots_.empty() ? 1024 : slots_.size() * 2); }

void PositionSketch::SparseRow::rehash(size_t slot_count) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slot_count, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.column_plus_1 == 0) continue;
    size_t i = (s.column_plus_1 - 1) & mask;
    while (slots_[i].column_plus_1 != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

}  // namespace tavrik
