// No memory left: for a forked child only (see run_in_child), whose address space is capped
// a little above what it uses and then filled, so that every later allocation fails until
// this object lets its memory go; or, with `room`, about that many bytes left free (in
// blocks of 1 MiB and 4 KiB), so that later allocations fail some way on. Not under
// AddressSanitizer (the cap leaves it no room).
#pragma once

#include <cstddef>
#include <vector>

namespace tavrik::test {

class ExhaustedMemory {
 public:
  explicit ExhaustedMemory(size_t room = 0);
  ExhaustedMemory(const ExhaustedMemory&) = delete;
  ExhaustedMemory& operator=(const ExhaustedMemory&) = delete;
  ~ExhaustedMemory();

  // False when the cap could not be set: nothing was taken then.
  bool ok() const { return ok_; }

 private:
  void take_all(size_t size);

  bool ok_ = false;
  std::vector<void*> blocks_;
  std::vector<size_t> sizes_;
};

}  // namespace tavrik::test
