/*
 * Runs the file helpers against real files, links, pipes and folders in a temporary directory and
 * compares the outcome with exact errno values and file contents. Calls that yield something
 * return a SysResult holding a value and an error, while plain actions return 0 or the errno
 * itself. Descriptors travel as Fd objects, and their shared file offset carries state from one
 * call to the next, so the order of reads within a test matters. Tests that depend on the umask
 * set it for the whole process and put it back.
 */
#include "io/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tavrik::io {
namespace {

namespace fs = std::filesystem;

TEST(IoFile, CreationNeverFollowsALink) {
  test::TempDir dir;
  const std::string victim = dir.write("victim", std::string("keep"));
  fs::create_symlink(victim, dir.file("link"));
  // The link's target exists, so a mode that followed the link would open it, and truncate would
  // empty it.
  for (const Create mode : {Create::truncate, Create::exclusive, Create::keep}) {
    const SysResult<Fd> r = create_file(dir.file("link"), mode);
    EXPECT_FALSE(r.ok());
    // Which errno comes back depends on the mode: an exclusive create reports the link as an
    // existing name (EEXIST), while refusing to follow a link gives ELOOP.
    EXPECT_TRUE(r.error == ELOOP || r.error == EEXIST) << r.error;
  }
  EXPECT_EQ(test::read_file(victim), "keep");
  EXPECT_EQ(create_file(victim, Create::exclusive).error, EEXIST);
}

TEST(IoFile, WritesReadsAndMaps) {
  test::TempDir dir;
  const std::string path = dir.file("f");
  {
    SysResult<Fd> out = create_file(path);
    ASSERT_TRUE(out.ok());
    const std::string text = "hello world";
    EXPECT_EQ(write_all(out.value.get(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0);
    // Closing by hand exposes the error of close, and the Fd must then be invalid so that the
    // descriptor is not closed twice.
    EXPECT_EQ(out.value.close(), 0);
    EXPECT_FALSE(out.value.valid());
  }
  SysResult<Fd> in = open_read(path);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(length(in.value.get()).value, 11u);
  uint8_t buf[32];
  // The buffer is larger than the file, so read_all has to stop at the end and report 11 bytes,
  // not 32.
  const SysResult<size_t> got = read_all(in.value.get(), buf);
  EXPECT_EQ(got.value, 11u);
  // The read above left the offset at 11, yet the map must still show the file from its first
  // byte.
  SysResult<MemoryMap> map = map_read_only(in.value.get());
  ASSERT_TRUE(map.ok());
  EXPECT_EQ(std::string(map.value.bytes().begin(), map.value.bytes().end()), "hello world");

  SysResult<Fd> again = open_read(path);
  EXPECT_EQ(identity(again.value.get()).value, identity(in.value.get()).value);

  SysResult<Fd> empty = create_file(dir.file("empty"));
  // mmap rejects a length of zero, so an empty file has to come back as a successful map with no
  // bytes.
  SysResult<MemoryMap> empty_map = map_read_only(empty.value.get());
  ASSERT_TRUE(empty_map.ok());
  EXPECT_TRUE(empty_map.value.bytes().empty());
  EXPECT_EQ(open_read(dir.file("none")).error, ENOENT);
}

TEST(IoFile, CreatedFilesTakeMode0666BeforeTheMask) {
  test::TempDir dir;
  // The mask is fixed so the result does not depend on the environment: 0666 without the bits of
  // 022 is 0644. It is restored before the first ASSERT, which could leave the test early.
  const mode_t old = ::umask(022);
  SysResult<Fd> f = create_file(dir.file("m"));
  ::umask(old);
  ASSERT_TRUE(f.ok());
  struct stat st;
  ASSERT_EQ(::fstat(f.value.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(IoFile, ListsAFolder) {
  test::TempDir dir;
  dir.write("a", std::string());
  fs::create_directory(dir.file("b"));
  SysResult<std::vector<std::string>> names = list_folder(dir.path());
  ASSERT_TRUE(names.ok());
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.value.begin(), names.value.end());
  EXPECT_EQ(names.value, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list_folder(dir.file("none")).error, ENOENT);
}

TEST(IoFile, ReadsAtOffsetsWholeFilesAndTellsOneFileFromAnother) {
  test::TempDir dir;
  const std::string path = dir.write("f", std::string("0123456789"));
  SysResult<Fd> in = open_read(path);
  ASSERT_TRUE(in.ok());
  uint8_t buf[4];
  EXPECT_EQ(read_all_at(in.value.get(), 3, buf).value, 4u);
  EXPECT_EQ(std::string(buf, buf + 4), "3456");
  EXPECT_EQ(read_all_at(in.value.get(), 8, buf).value, 2u);  // the end comes first
  // Reads at an offset leave the descriptor's own offset alone, so this one starts at byte 0. It
  // takes 4 of the 10 bytes, which leaves 6 for the next call.
  EXPECT_EQ(read_some(in.value.get(), buf).value, 4u);
  EXPECT_EQ(std::string(buf, buf + 4), "0123");
  uint8_t rest[16];
  EXPECT_EQ(read_some(in.value.get(), rest).value, 6u);
  EXPECT_EQ(read_some(in.value.get(), rest).value, 0u);  // the end

  const SysResult<std::vector<uint8_t>> whole = read_file(path);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(std::string(whole.value.begin(), whole.value.end()), "0123456789");
  EXPECT_TRUE(read_file(dir.write("empty", std::string())).value.empty());
  EXPECT_EQ(read_file(dir.file("none")).error, ENOENT);
  EXPECT_EQ(read_file(dir.path()).error, EISDIR);

  fs::create_symlink(path, dir.file("link"));
  EXPECT_TRUE(same_file(path, dir.file("link")));
  // "empty" was created by the read_file check above; two existing files must differ, and a
  // missing one equals nothing.
  EXPECT_FALSE(same_file(path, dir.file("empty")));
  EXPECT_FALSE(same_file(path, dir.file("none")));
  EXPECT_EQ(identity(dir.file("link")).value, identity(in.value.get()).value);
  EXPECT_EQ(open_read(dir.file("link"), Links::refuse).error, ELOOP);
  EXPECT_TRUE(open_read(dir.file("link")).ok());
}

// Status with and without following a link; removal takes the link, never its target.
TEST(IoFile, StatusRemoveRenameAndFoldersKeepToLinks) {
  test::TempDir dir;
  const std::string path = dir.write("f", std::string("12345"));
  fs::create_symlink(path, dir.file("link"));
  fs::create_symlink(dir.file("none"), dir.file("dangling"));

  const SysResult<FileStatus> file = status(dir.file("link"));
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file.value.type, FileType::regular);
  // Five bytes is the size of the target's content, which shows the link was followed.
  EXPECT_EQ(file.value.size, 5u);
  EXPECT_EQ(file.value.id, identity(path).value);
  EXPECT_EQ(file.value.owner, ::geteuid());
  EXPECT_EQ(status(dir.file("link"), Links::refuse).value.type, FileType::link);
  EXPECT_EQ(status(dir.file("dangling")).error, ENOENT);
  EXPECT_EQ(status(dir.file("dangling"), Links::refuse).value.type, FileType::link);
  EXPECT_EQ(status(dir.str()).value.type, FileType::folder);
  EXPECT_TRUE(is_folder(dir.str()));
  EXPECT_FALSE(is_folder(path));
  EXPECT_FALSE(is_folder(dir.file("none")));
  SysResult<Fd> in = open_read(path);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(status(in.value.get()).value.id, file.value.id);
  EXPECT_EQ(status(-1).error, EBADF);

  EXPECT_EQ(remove(dir.file("link")), 0);
  EXPECT_EQ(test::read_file(path), "12345");
  EXPECT_EQ(remove(dir.file("link")), ENOENT);
  EXPECT_EQ(remove(dir.str()), EISDIR);

  const std::string other = dir.write("g", std::string("x"));
  EXPECT_EQ(rename(other, path), 0);
  EXPECT_EQ(test::read_file(path), "x");
  // The first rename replaced the existing target and took the source name away, so repeating it
  // finds no source.
  EXPECT_EQ(rename(other, path), ENOENT);

  const mode_t old = ::umask(022);
  EXPECT_EQ(make_folder(dir.file("sub"), 0700), 0);
  EXPECT_EQ(make_folder(dir.file("sub")), EEXIST);
  // A dangling link still occupies its name, so no folder is made at its target.
  EXPECT_EQ(make_folder(dir.file("dangling")), EEXIST);
  EXPECT_EQ(make_folder(dir.file("none/deeper")), ENOENT);
  ::umask(old);
  const SysResult<FileStatus> sub = status(dir.file("sub"));
  EXPECT_EQ(sub.value.type, FileType::folder);
  EXPECT_EQ(sub.value.permissions, 0700u);
}

// A FIFO with no writer opens at once when the open must not wait; it is no regular file.
TEST(IoFile, OpensAFifoWithoutWaitingForAWriter) {
  test::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without Wait::never, opening a FIFO for reading blocks until a writer appears, and the test
  // would hang.
  SysResult<Fd> in = open_read(fifo, Links::follow, Wait::never);
  ASSERT_TRUE(in.ok()) << error_text(in.error);
  EXPECT_EQ(status(in.value.get()).value.type, FileType::other);
  uint8_t buf[4];
  EXPECT_EQ(read_some(in.value.get(), buf).value, 0u);  // no writer: the end, not a wait
}

// Each case is run through io::make_folders in one folder and through
// std::filesystem::create_directories in a copy of it: the same errno and the same tree.
TEST(IoFile, MakesFoldersAsCreateDirectoriesDoes) {
  // Each link points into the folder it is planted in, so the two runs cannot affect each other.
  const auto plant = [](const test::TempDir& dir) {
    dir.write("file", std::string("x"));
    fs::create_directory(dir.file("folder"));
    fs::create_symlink(dir.file("folder"), dir.file("to_folder"));
    fs::create_symlink(dir.file("file"), dir.file("to_file"));
    fs::create_symlink(dir.file("none"), dir.file("dangling"));
  };
  const char* const cases[] = {
      "folder",         "folder/",        "new",          "new/",           "new/deeper/deepest",
      "new//deeper",    "new/./deeper/.", "new/../other", "folder/inside",  "to_folder/inside",
      "file",           "file/inside",    "to_file",      "to_file/inside", "dangling",
      "dangling/inside"};
  for (const char* relative : cases) {
    // Fresh folders for each case, since what "new" creates would change the outcome of "new/".
    test::TempDir ours;
    test::TempDir theirs;
    plant(ours);
    plant(theirs);
    std::error_code ec;
    fs::create_directories(theirs.file(relative), ec);
    EXPECT_EQ(make_folders(ours.file(relative)), ec.value()) << relative;
    std::vector<std::string> ours_tree;
    std::vector<std::string> theirs_tree;
    // Paths are taken relative to each root because the two temporary folders have different
    // names.
    for (const auto& e : fs::recursive_directory_iterator(ours.path())) {
      ours_tree.push_back(fs::relative(e.path(), ours.path()).string());
    }
    for (const auto& e : fs::recursive_directory_iterator(theirs.path())) {
      theirs_tree.push_back(fs::relative(e.path(), theirs.path()).string());
    }
    std::sort(ours_tree.begin(), ours_tree.end());
    std::sort(theirs_tree.begin(), theirs_tree.end());
    EXPECT_EQ(ours_tree, theirs_tree) << relative;
  }
  std::error_code ec;
  fs::create_directories("", ec);
  EXPECT_EQ(make_folders(""), ec.value());
}

// From the source's offset to its end, onto the target's offset: between files (the
// kernel's copy) and from a pipe (a buffer's pieces, where the kernel cannot copy).
TEST(IoFile, CopiesToTheEndFromFilesAndPipes) {
  test::TempDir dir;
  // The odd 7 bytes keep the size off any power-of-two block, and the pattern repeats every 251
  // bytes, so a lost or shifted block shows up in the comparison.
  std::string big(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const std::string source = dir.write("source", big);
  SysResult<Fd> in = open_read(source);
  ASSERT_TRUE(in.ok());
  ASSERT_EQ(::lseek(in.value.get(), 5, SEEK_SET), 5);
  SysResult<Fd> out = create_file(dir.file("copy"));
  ASSERT_TRUE(out.ok());
  // The target's offset is now 2 and the source's is 5, so the copy must append after "ab" and
  // skip five source bytes.
  ASSERT_EQ(write_all(out.value.get(), std::string_view("ab")), 0);
  EXPECT_EQ(copy_to_end(in.value.get(), out.value.get()), 0);
  ASSERT_EQ(out.value.close(), 0);
  EXPECT_EQ(test::read_file(dir.file("copy")), "ab" + big.substr(5));

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  Fd reader(pipe_ends[0]);
  Fd writer(pipe_ends[1]);
  ASSERT_EQ(write_all(writer.get(), std::string_view("through a pipe")), 0);
  // The copy sees the end of the pipe only once the write end is closed; left open, it would wait
  // forever. The short text fits in the pipe's buffer, so writing it before anyone reads does not
  // block.
  writer.reset();
  SysResult<Fd> piped = create_file(dir.file("piped"));
  ASSERT_TRUE(piped.ok());
  EXPECT_EQ(copy_to_end(reader.get(), piped.value.get()), 0);
  ASSERT_EQ(piped.value.close(), 0);
  EXPECT_EQ(test::read_file(dir.file("piped")), "through a pipe");

  // A target that takes no writes gives the system's error.
  SysResult<Fd> again = open_read(source);
  // The source is opened anew because the first descriptor already stands at its end and would
  // leave nothing to copy.
  SysResult<Fd> read_only = open_read(dir.file("copy"));
  ASSERT_TRUE(again.ok() && read_only.ok());
  EXPECT_EQ(copy_to_end(again.value.get(), read_only.value.get()), EBADF);
}

}  // namespace
}  // namespace tavrik::io
