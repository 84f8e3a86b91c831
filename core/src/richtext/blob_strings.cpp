/*
 * Reads integers and length-prefixed strings out of a byte span at a given position. Each read is
 * checked with `fits` first and gives an absent value when the field runs past the end. String
 * readers also return where the next field starts, so calls can be chained, as read_object_name
 * does.
 */
#include "richtext/blob_strings.h"

#include "base/byte_reader.h"
#include "text/windows1252.h"

namespace tavrik::richtext {

std::string windows1252_text(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const uint8_t b : bytes) append_windows1252_byte(b, out);
  return out;
}

std::optional<uint16_t> le_u16(std::span<const uint8_t> bytes, size_t pos) {
  if (!fits(bytes, pos, 2)) return std::nullopt;
  return bytes::le16(bytes.data() + pos);
}

std::optional<uint32_t> le_u32(std::span<const uint8_t> bytes, size_t pos) {
  if (!fits(bytes, pos, 4)) return std::nullopt;
  return bytes::le32(bytes.data() + pos);
}

std::optional<uint16_t> be_u16(std::span<const uint8_t> bytes, size_t pos) {
  if (!fits(bytes, pos, 2)) return std::nullopt;
  return bytes::be16(bytes.data() + pos);
}

std::optional<uint32_t> be_u32(std::span<const uint8_t> bytes, size_t pos) {
  if (!fits(bytes, pos, 4)) return std::nullopt;
  return bytes::be32(bytes.data() + pos);
}

std::optional<BlobString> read_u16_string(std::span<const uint8_t> bytes, size_t pos) {
  const std::optional<uint16_t> n = le_u16(bytes, pos);
  // The length read already proved that pos + 2 lies within the bytes, so the sum cannot overflow.
  // For 03 00 41 42 43 at pos 0 the text is "ABC" and `next` is 5.
  if (!n || !fits(bytes, pos + 2, *n)) return std::nullopt;
  return BlobString{windows1252_text(bytes.subspan(pos + 2, *n)), pos + 2 + *n};
}

std::optional<BlobString> read_u8_string(std::span<const uint8_t> bytes, size_t pos) {
  if (pos >= bytes.size()) return std::nullopt;
  const size_t n = bytes[pos];
  if (!fits(bytes, pos + 1, n)) return std::nullopt;
  // The byte after the text is never read: it may lie past the end.
  return BlobString{windows1252_text(bytes.subspan(pos + 1, n)), pos + 1 + n + 1};
}

std::string read_object_name(std::span<const uint8_t> bytes, std::string_view first, size_t pos) {
  const std::optional<BlobString> a = read_u16_string(bytes, pos);
  if (!a) return std::string(first);
  const std::optional<BlobString> b = read_u16_string(bytes, a->next);
  if (!b) return std::string(first);
  // The first two strings are read only to find this one, past a two-byte gap. If the gap leads
  // beyond the end, the read is absent and `first` is used; a third string of length 0 is still
  // returned, as an empty name.
  std::optional<BlobString> c = read_u16_string(bytes, b->next + 2);
  if (!c) return std::string(first);
  return std::move(c->text);
}

}  // namespace tavrik::richtext
