// A fresh folder under the system's temporary directory, removed with everything in it when
// the value goes. Its name carries the test process's id, so that several checkouts running
// their suites at once never share a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

class TempDir {
 public:
  explicit TempDir(std::string_view tag = "test");
  // The same folder in a death test's re-executed child as in its parent: named after `name`
  // and the run (the first test process), emptied when made.
  struct SameInDeathTests {};
  TempDir(SameInDeathTests, std::string_view name);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string file(std::string_view name) const;
  // Writes `bytes` to `name` (its parents made) and returns its path.
  std::string write(std::string_view name, std::string_view bytes) const;
  std::string write(std::string_view name, const std::vector<uint8_t>& bytes) const;
  std::string write(std::string_view name, std::initializer_list<uint8_t> bytes) const {
    return write(name, std::vector<uint8_t>(bytes));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tavrik::test
