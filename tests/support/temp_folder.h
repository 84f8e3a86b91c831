// A fresh folder under the system's temporary directory, removed with everything in it
// when the value goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test_support {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "tavrik-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;
  // Writes `bytes` to `name` (parents created) and returns its path.
  std::string write(std::string_view name, const std::vector<uint8_t>& bytes) const;
  // The whole file, empty when it cannot be read.
  static std::vector<uint8_t> read(const std::string& path);

 private:
  std::string path_;
};

}  // namespace tavrik::test_support
