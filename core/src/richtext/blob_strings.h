// The length-prefixed strings of a rich-text style blob and of its object records. Every
// string byte is one Windows-1252 character; a string that does not fit reads as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrik::richtext {

struct BlobString {
  std::string text;  // UTF-8
  size_t next = 0;   // where the next field starts; may lie past the bytes
};

// Each byte as its Windows-1252 character (the five undefined bytes as Latin-1), UTF-8.
std::string windows1252_text(std::span<const uint8_t> bytes);

// u16 LE length n at `pos`, then n bytes; next = pos + 2 + n.
std::optional<BlobString> read_u16_string(std::span<const uint8_t> bytes, size_t pos);

// u8 length n at `pos`, then n bytes and one byte that is skipped unread (it may lie past
// the end); next = pos + n + 2.
std::optional<BlobString> read_u8_string(std::span<const uint8_t> bytes, size_t pos);

// Three u16 strings from `pos` (the third two bytes after the second): the third one when
// all three read, else `first`.
std::string read_object_name(std::span<const uint8_t> bytes, std::string_view first, size_t pos);

// Bounds-checked little- and big-endian reads: absent when the field does not fit.
std::optional<uint16_t> le_u16(std::span<const uint8_t> bytes, size_t pos);
std::optional<uint32_t> le_u32(std::span<const uint8_t> bytes, size_t pos);
std::optional<uint16_t> be_u16(std::span<const uint8_t> bytes, size_t pos);
std::optional<uint32_t> be_u32(std::span<const uint8_t> bytes, size_t pos);

// Whether `len` bytes from `pos` lie inside `bytes` (no overflow for any pos).
constexpr bool fits(std::span<const uint8_t> bytes, size_t pos, size_t len) {
  return pos <= bytes.size() && bytes.size() - pos >= len;
}

}  // namespace tavrik::richtext
