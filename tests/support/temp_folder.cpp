/*
 * Creates a uniquely named folder with mkdtemp, reads and writes binary files for tests, and
 * removes the tree in the destructor.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tavrik::test_support {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // The template must end in the six X characters, which mkdtemp overwrites with the name it
  // chose.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Removal errors land in ec and are dropped, since a destructor must not throw.
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempFolder::write(std::string_view name, const std::vector<uint8_t>& bytes) const {
  const std::string p = file(name);
  // Lets a name such as "a/b.bin" work without making "a" first.
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::vector<uint8_t> TempFolder::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tavrik::test_support
