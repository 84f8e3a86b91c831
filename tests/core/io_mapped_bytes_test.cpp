#include "io/mapped_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace tavrik::io {
namespace {

// Growing keeps the bytes written, moving hands the pages over, and a request no address
// space can hold fails without touching the buffer.
TEST(MappedBytes, GrowsKeepingItsBytesAndMovesItsPages) {
  MappedBytes b;
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.data(), nullptr);
  ASSERT_TRUE(b.reserve(1000));
  EXPECT_GE(b.capacity(), 1000u);
  for (size_t i = 0; i < 1000; ++i) b.data()[i] = static_cast<uint8_t>(i * 7);
  b.set_size(1000);

  const size_t had = b.capacity();
  ASSERT_TRUE(b.reserve(had * 3 + 1));
  EXPECT_GE(b.capacity(), had * 3 + 1);
  ASSERT_EQ(b.size(), 1000u);
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(b.data()[i], static_cast<uint8_t>(i * 7)) << i;
  std::memset(b.data() + 1000, 0xAB, b.capacity() - 1000);  // every byte is writable

  EXPECT_FALSE(b.reserve(SIZE_MAX - 1));
  EXPECT_EQ(b.size(), 1000u);
  EXPECT_EQ(b.data()[999], static_cast<uint8_t>(999 * 7));

  MappedBytes moved(std::move(b));
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_EQ(b.capacity(), 0u);
  ASSERT_EQ(moved.size(), 1000u);
  EXPECT_EQ(moved.data()[1], 7);
  MappedBytes other;
  ASSERT_TRUE(other.reserve(10));
  other = std::move(moved);
  EXPECT_EQ(other.size(), 1000u);
  EXPECT_EQ(other.data()[2], 14);
  other.clear();
  EXPECT_TRUE(other.empty());
}

}  // namespace
}  // namespace tavrik::io
