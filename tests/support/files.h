// Whole files for tests: read back, written at once, split into lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

// Replaces the file's content with `bytes` (the file made when missing).
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

bool file_exists(const std::filesystem::path& path);

// The lines of `text` without their '\n'; a last line without one counts too.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace tavrik::test
