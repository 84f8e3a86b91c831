// A byte buffer in anonymous pages of its own, for large buffers made and dropped often:
// growing remaps the pages instead of copying them, dropping returns them to the system
// at once (a heap would keep them), and it asks for large pages, which save most of the
// faults of writing it the first time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrik::io {

// The large page size the buffers below are rounded to.
inline constexpr size_t kLargePage = size_t{2} << 20;

// Asks for large pages over the whole large pages inside [p, p + n), where the system
// offers them (Linux); elsewhere nothing. Buffers touched at random or written once whole
// then take a few faults instead of thousands.
void advise_large_pages(void* p, size_t n);

class MappedBytes {
 public:
  MappedBytes() = default;
  MappedBytes(MappedBytes&& other) noexcept;
  MappedBytes& operator=(MappedBytes&& other) noexcept;
  MappedBytes(const MappedBytes&) = delete;
  MappedBytes& operator=(const MappedBytes&) = delete;
  ~MappedBytes();

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }

  // Room for at least n bytes, the first size() kept; false when the pages cannot be had
  // (the buffer is then unchanged).
  [[nodiscard]] bool reserve(size_t n);
  // n at most capacity(); bytes past the old size are whatever was written there.
  void set_size(size_t n) { size_ = n; }
  void clear() { size_ = 0; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace tavrik::io
