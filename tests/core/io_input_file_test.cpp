/*
 * Checks how input files are measured and mapped into memory, with each test working on files in
 * its own TempDir. map_input_file reports a failure as a Status with an exit code and a message,
 * while try_mmap only gives back an empty result. Both accept an empty file as a mapping of length
 * zero.
 */
#include "io/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tavrik {
namespace {

using test::TempDir;

TEST(FileAccess, FileLen) {
  TempDir dir;
  EXPECT_EQ(io::file_len(dir.write("a.bin", std::string(1234, 'a'))), 1234u);
  EXPECT_EQ(io::file_len(dir.file("missing")), 0u);
  std::filesystem::create_symlink(dir.file("a.bin"), dir.file("link"));
  // The length is that of the link's target, not of the link itself.
  EXPECT_EQ(io::file_len(dir.file("link")), 1234u);
}

TEST(FileAccess, MappingOutlivesTheFile) {
  TempDir dir;
  const std::string path = dir.write("a.bin", "hello mapping");
  Result<io::MemoryMap> mapped = io::map_input_file(path);
  ASSERT_TRUE(mapped);
  io::MemoryMap m = std::move(mapped).value();
  io::advise_sequential(m);
  // With the name gone, the bytes compared below can only come from the mapping.
  std::filesystem::remove(path);
  ASSERT_EQ(m.size(), 13u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), "hello mapping");
  io::MemoryMap moved = std::move(m);
  EXPECT_EQ(moved.size(), 13u);
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(moved.bytes()[0], 'h');
}

TEST(FileAccess, EmptyFileMapsWithLengthZero) {
  TempDir dir;
  const std::string path = dir.write("empty", "");
  EXPECT_EQ(io::map_input_file(path)->size(), 0u);
  const auto quiet = io::try_mmap(path);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->size(), 0u);
}

TEST(FileAccess, TryMmapFailsQuietly) {
  TempDir dir;
  EXPECT_FALSE(io::try_mmap(dir.file("missing")));
  EXPECT_FALSE(io::try_mmap(dir.path()));
  const auto ok = io::try_mmap(dir.write("x", "xyz"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 3u);
}

TEST(FileAccess, MapInputFileSaysWhyItFailed) {
  TempDir dir;
  const std::string missing = dir.file("missing");
  const Status absent = io::map_input_file(missing).status();
  EXPECT_EQ(absent.exit_status(), 1);
  EXPECT_EQ(absent.message(), "Cannot open " + missing + ": No such file or directory");
  const Status folder = io::map_input_file(dir.path()).status();
  EXPECT_EQ(folder.exit_status(), 1);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // system's reason open.
  EXPECT_EQ(folder.message().rfind("Cannot mmap " + dir.str() + ": ", 0), 0u) << folder.message();
}

}  // namespace
}  // namespace tavrik
