#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "archive/cbv_table.h"

namespace tavrik::archive {
namespace {

// A descriptor on an unnamed temporary file holding `bytes`, positioned at its start.
int temp_fd(const std::vector<uint8_t>& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fflush(f);
  const int fd = ::dup(::fileno(f));
  std::fclose(f);
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

void put(std::vector<uint8_t>& b, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(CbvTable, ShortAndLongLayouts) {
  // Two records of 140 bytes, then member data.
  std::vector<uint8_t> b(8 + 2 * 140 + 5, 0);
  put(b, 2, 2, 2);
  b[4] = 140;
  std::copy_n("Base.cbh", 8, b.begin() + 8);
  put(b, 8 + 132, 0xFFFFFFFEu, 4);  // stored size -2, widened with its sign
  put(b, 8 + 136, 46 * 3, 4);
  std::fill_n(b.begin() + 148, 132, 'n');  // a name with no zero byte takes all 132 bytes
  put(b, 148 + 136, 0x80000000u, 4);       // negative unpacked size
  const int fd = temp_fd(b);
  const CbvTable t = read_cbv_table(fd);
  ASSERT_EQ(t.status, CbvTableStatus::kOk);
  EXPECT_EQ(t.header.entry_count, 2);
  EXPECT_EQ(t.header.record_size, 140);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 8 + 280);  // the member data comes next
  ::close(fd);
  const CbvTableRecord r0 = cbv_table_record(t, 0);
  EXPECT_EQ(r0.name, "Base.cbh");
  EXPECT_EQ(r0.stored_size, static_cast<uint64_t>(int64_t{-2}));
  EXPECT_EQ(r0.unpacked_size, 46u * 3);
  const CbvTableRecord r1 = cbv_table_record(t, 1);
  EXPECT_EQ(r1.name, std::string(132, 'n'));
  EXPECT_EQ(r1.unpacked_size, 0u);

  std::vector<uint8_t> l(8 + 173, 0);
  put(l, 2, 1, 2);
  l[4] = 173;
  std::copy_n("x.cbg", 5, l.begin() + 8);
  put(l, 8 + 157, uint64_t{1} << 40, 8);
  put(l, 8 + 165, (uint64_t{1} << 40) + 1, 8);
  const int lfd = temp_fd(l);
  const CbvTable lt = read_cbv_table(lfd);
  ::close(lfd);
  ASSERT_EQ(lt.status, CbvTableStatus::kOk);
  const CbvTableRecord lr = cbv_table_record(lt, 0);
  EXPECT_EQ(lr.name, "x.cbg");
  EXPECT_EQ(lr.stored_size, uint64_t{1} << 40);
  EXPECT_EQ(lr.unpacked_size, (uint64_t{1} << 40) + 1);
}

TEST(CbvTable, FieldsBeyondShortRecordsAreAbsent) {
  std::vector<uint8_t> b(8 + 137, 0);
  put(b, 2, 1, 2);
  b[4] = 137;  // room for the stored size (132..136), not for the unpacked size
  const int fd = temp_fd(b);
  const CbvTable t = read_cbv_table(fd);
  ::close(fd);
  ASSERT_EQ(t.status, CbvTableStatus::kOk);
  const CbvTableRecord r = cbv_table_record(t, 0);
  EXPECT_TRUE(r.stored_size);
  EXPECT_FALSE(r.unpacked_size);
}

TEST(CbvTable, ShortFiles) {
  const int a = temp_fd({1, 2, 3});
  EXPECT_EQ(read_cbv_table(a).status, CbvTableStatus::kTooSmall);
  ::close(a);
  std::vector<uint8_t> b(8 + 139, 0);
  put(b, 2, 1, 2);
  b[4] = 140;
  const int c = temp_fd(b);
  EXPECT_EQ(read_cbv_table(c).status, CbvTableStatus::kTruncated);
  ::close(c);
}

}  // namespace
}  // namespace tavrik::archive
