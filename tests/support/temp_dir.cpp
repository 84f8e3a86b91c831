/*
 * Makes temporary folders under two naming schemes and deletes them in the destructor. The tag
 * form gets a unique name from mkdtemp, while the SameInDeathTests form builds a repeatable name
 * from run_id, so a process that inherits the environment arrives at the same path.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "support/files.h"

namespace tavrik::test {

namespace {

// The id of the test run: the first test process's id, handed down to the processes it
// starts (death tests run the binary again) through the environment.
std::string run_id() {
  // Computed once per process. An inherited, non-empty value wins over the own process id, and
  // setenv hands the own id to processes started afterwards.
  static const std::string id = [] {
    constexpr const char* kVariable = "TAVRIK_TEST_RUN_ID";
    if (const char* inherited = ::getenv(kVariable); inherited != nullptr && *inherited != '\0') return std::string(inherited);
    const std::string own = std::to_string(::getpid());
    ::setenv(kVariable, own.c_str(), 0);
    return own;
  }();
  return id;
}

}  // namespace

TempDir::TempDir(std::string_view tag) {
  static std::atomic<unsigned> counter{0};
  const std::string name = "tavrik-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + "-XXXXXX";
  std::string pattern = (std::filesystem::temp_directory_path() / name).string();
  // mkdtemp replaces the six trailing X characters in place, so pattern holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::TempDir(SameInDeathTests, std::string_view name) {
  path_ = std::filesystem::temp_directory_path() / ("tavrik-" + std::string(name) + "-" + run_id());
  // Clears what an earlier user of the name left, including files a parent wrote before its child
  // constructs the same folder.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return (path_ / name).string(); }

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  const std::string p = file(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  write_file(p, bytes);
  return p;
}

std::string TempDir::write(std::string_view name, const std::vector<uint8_t>& bytes) const {
  return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tavrik::test
