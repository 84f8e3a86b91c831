/*
 * Keeps a growable byte buffer in private anonymous pages, with capacity in whole large pages.
 * Growing goes through reserve, which changes the fields only once the new pages are there;
 * release unmaps by capacity, not by size.
 */
#include "io/mapped_bytes.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace tavrik::io {
void advise_large_pages(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  const auto begin = reinterpret_cast<uintptr_t>(p);
  // Rounds inward, so pages only partly in the range are left out: 6 MiB starting at address 3 MiB
  // gives 4 to 8 MiB.
  const uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = (begin + n) & ~(kLargePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

MappedBytes::MappedBytes(MappedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

MappedBytes::~MappedBytes() { release(); }

void MappedBytes::release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

bool MappedBytes::reserve(size_t n) {
  if (n <= capacity_) return true;
  // Keeps the rounding below from wrapping to a tiny size. Rounding up turns 3 MiB into 4 MiB.
  if (n > SIZE_MAX - kLargePage) return false;
  // Whole large pages, so that the last one can be large too.
  const size_t want = (n + kLargePage - 1) & ~(kLargePage - 1);
#ifdef __linux__
  void* p = data_ == nullptr
                ? ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                : ::mremap(data_, capacity_, want, MREMAP_MAYMOVE);
  // A failed mremap leaves the old mapping in place, so the buffer keeps its bytes and capacity.
  if (p == MAP_FAILED) return false;
  advise_large_pages(p, want);
#else
  // No remapping here: new pages, the bytes kept copied over.
  void* p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  if (data_ != nullptr) {
    std::memcpy(p, data_, size_);
    ::munmap(data_, capacity_);
  }
#endif
  data_ = static_cast<uint8_t*>(p);
  capacity_ = want;
  return true;
}

}  // namespace tavrik::io
