#include "support/exhausted_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace tavrik::test {

namespace {

// The address space in use now, in bytes; 0 when unknown.
size_t address_space_in_use() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(f, "%lu", &pages) == 1;
  std::fclose(f);
  return read ? pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

ExhaustedMemory::ExhaustedMemory(size_t room) {
  // Room for the list of blocks first, so that filling never needs more of it.
  blocks_.reserve(1 << 20);
  sizes_.reserve(1 << 20);
  const size_t in_use = address_space_in_use();
  if (in_use == 0) return;
  const rlim_t cap = in_use + (32 << 20);
  const rlimit limit{cap, cap};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return;
  ok_ = true;
  // Large blocks take most of it, then every small size in turn what is left between them
  // (the allocator keeps freed small blocks apart by size, each for its own size only).
  for (size_t size : {size_t{1} << 20, size_t{64} << 10, size_t{4} << 10}) take_all(size);
  for (size_t size = 2048; size > 0; size -= 8) take_all(size);
  // Whole MiB from the large blocks, the rest from the 4 KiB ones.
  for (size_t i = 0; i < blocks_.size() && room > 0; ++i) {
    if (sizes_[i] > room) continue;
    room -= sizes_[i];
    std::free(blocks_[i]);
    blocks_[i] = nullptr;
  }
}

void ExhaustedMemory::take_all(size_t size) {
  while (blocks_.size() < blocks_.capacity()) {
    void* block = std::malloc(size);
    if (block == nullptr) return;
    blocks_.push_back(block);
    sizes_.push_back(size);
  }
}

ExhaustedMemory::~ExhaustedMemory() {
  for (void* block : blocks_) std::free(block);
}

}  // namespace tavrik::test
