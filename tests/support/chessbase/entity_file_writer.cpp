/*
 * Keeps one payload buffer per record in memory and joins them behind the header only when bytes()
 * is called. The number returned by add() is the record's index, so records can be filled in any
 * order once added. The put functions write through put_bytes, which does the cutting.
 */
#include "support/chessbase/entity_file_writer.h"

namespace tavrik::test {

namespace {

void le_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

EntityFileWriter::EntityFileWriter(uint32_t payload_size, uint32_t magic)
    : payload_size_(payload_size), magic_(magic) {}

uint32_t EntityFileWriter::add() {
  payloads_.emplace_back(payload_size_, 0);
  return static_cast<uint32_t>(payloads_.size() - 1);
}

void EntityFileWriter::put_bytes(uint32_t n, size_t at, std::span<const uint8_t> bytes) {
  auto& p = payloads_.at(n);
  // With a 58-byte payload, ten bytes put at 52 store six and drop four; the payload never grows.
  for (size_t i = 0; i < bytes.size() && at + i < p.size(); ++i) p[at + i] = bytes[i];
}

void EntityFileWriter::put_text(uint32_t n, size_t at, std::string_view text) {
  put_bytes(n, at, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void EntityFileWriter::put_u8(uint32_t n, size_t at, uint8_t v) { put_bytes(n, at, std::span(&v, 1)); }

void EntityFileWriter::put_le_u32(uint32_t n, size_t at, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  put_bytes(n, at, b);
}

std::vector<uint8_t> EntityFileWriter::bytes() const {
  return bytes(static_cast<uint32_t>(payloads_.size()));
}

std::vector<uint8_t> EntityFileWriter::bytes(uint32_t count) const {
  std::vector<uint8_t> out(32, 0);
  // Only the header takes count; the loop below still writes the stored payloads, however many
  // they are.
  le_u32(out, 0, count);
  le_u32(out, 8, magic_);
  le_u32(out, 12, payload_size_);
  for (const auto& p : payloads_) {
    // The record lead: bytes nothing reads, filled so a misplaced read would show.
    out.insert(out.end(), 9, 0xEE);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

}  // namespace tavrik::test
