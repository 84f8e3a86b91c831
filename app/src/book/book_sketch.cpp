#include "book/book_sketch.h"

#include <sys/mman.h>

#include <algorithm>

#include "process_exit.h"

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

PositionSketch::PositionSketch(uint32_t bits, bool large_pages)
    : bits_(std::clamp<uint32_t>(bits, 1, SKETCH_MAX_BITS)),
      mask_((uint64_t{1} << bits_) - 1),
      bytes_((size_t{SKETCH_ROWS} << bits_) * sizeof(uint32_t)) {
  // Anonymous pages read as zero and are only backed once written.
  void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (p == MAP_FAILED) fail(101, "cannot allocate the position sketch");
  // Counters are hit at random, so a large input touches nearly every page anyway; then
  // large pages save most of the page faults. A small input keeps small pages, and only
  // the few it touches take memory.
  if (large_pages) ::madvise(p, bytes_, MADV_HUGEPAGE);
  counters_ = static_cast<std::atomic<uint32_t>*>(p);
}

PositionSketch::~PositionSketch() { ::munmap(counters_, bytes_); }

}  // namespace tavrik
