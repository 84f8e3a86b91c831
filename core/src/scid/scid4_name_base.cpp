/*
 * Reads the four name lists in one forward pass, storing each name at the id its record carries
 * rather than in record order. Counts and highest frequencies from the header fix the field widths
 * of each list, so they are read before any record. Each name is rebuilt from the raw bytes of the
 * one before it, and only the copy put in the list is converted to text.
 */
#include "scid/scid4_name_base.h"

#include <array>
#include <cstring>
#include <string_view>

#include "base/byte_reader.h"
#include "scid/scid_text.h"

namespace tavrik {

namespace {

constexpr const char* kKindNames[4] = {"player", "event", "site", "round"};
// Id, frequency and length bytes: no record is shorter.
constexpr uint64_t kSmallestRecord = 4;

std::string damage(uint64_t record, unsigned kind, const char* what) {
  return "name record " + std::to_string(record) + " of the " + kKindNames[kind] + " list " + what;
}

}  // namespace

Result<ScidNameBase> read_sn4(std::span<const uint8_t> file, const std::string& path) {
  if (file.size() < kSn4HeaderBytes) return Status::input_error(".sn4 file too small for header");
  if (std::memcmp(file.data(), "Scid.sn\0", 8) != 0)
    return Status::input_error(".sn4 magic mismatch");
  const auto damaged = [&path](const std::string& what) {
    return Status::input_error("Damaged .sn4 file " + path + ": " + what);
  };
  ScidNameBase names;
  std::array<uint32_t, 4> counts{}, max_freq{};
  uint64_t total = 0;
  for (unsigned k = 0; k < 4; ++k) {
    counts[k] = bytes::be24(file.data() + 12 + 3 * k);
    max_freq[k] = bytes::be24(file.data() + 24 + 3 * k);
    total += counts[k];
  }
  // The lists are made before any record is read, so their sizes must fit the file first.
  const uint64_t left = file.size() - kSn4HeaderBytes;
  // Dividing the remaining bytes bounds the allocation: 1000 bytes can hold at most 250 records,
  // so a larger total is refused.
  if (total > left / kSmallestRecord) {
    return damaged("its name counts (" + std::to_string(total) +
                   ") need more bytes than the file holds");
  }

  const uint8_t* const base = file.data();
  const uint64_t size = file.size();
  uint64_t pos = kSn4HeaderBytes;
  std::string raw, previous;  // front coding shares raw bytes, not decoded text
  for (unsigned k = 0; k < 4; ++k) {
    std::vector<std::string>& list = names.list(k);
    list.assign(counts[k], std::string());
    // Widths are fixed per list: 70000 names with a highest frequency of 300 mean 3-byte ids and
    // 2-byte frequencies.
    const unsigned id_bytes = counts[k] >= 65536 ? 3 : 2;
    const unsigned freq_bytes = max_freq[k] < 256 ? 1 : max_freq[k] < 65536 ? 2 : 3;
    previous.clear();
    for (uint64_t r = 0; r < counts[k]; ++r) {
      // The first record of a list has no shared-length byte, since there is no earlier name to
      // share with.
      const unsigned head = id_bytes + freq_bytes + 1 + (r > 0 ? 1 : 0);
      // Each advance of pos is checked beforehand, so pos never exceeds size and this subtraction
      // cannot wrap.
      if (size - pos < head) {
        return damaged(damage(r, k, "is cut short"));
      }
      const uint32_t id = id_bytes == 3 ? bytes::be24(base + pos) : bytes::be16(base + pos);
      pos += id_bytes + freq_bytes;
      const unsigned length = base[pos++];
      const unsigned shared = r > 0 ? base[pos++] : 0;
      if (shared > length) {
        return damaged(damage(r, k, "shares more bytes than it holds"));
      }
      // The length counts the whole name: "Londonderry" after "London" has length 11, shares 6 and
      // stores 5 bytes.
      const unsigned rest = length - shared;
      if (size - pos < rest) {
        return damaged(damage(r, k, "is cut short"));
      }
      raw.clear();
      if (shared <= previous.size()) raw.append(previous, 0, shared);
      raw.append(reinterpret_cast<const char*>(base + pos), rest);
      pos += rest;
      // A record with an id outside the list is not stored, but it still serves as the prefix
      // source for the next one.
      if (id < counts[k]) {
        list[id].clear();
        append_pgn_text(raw, list[id]);
      }
      std::swap(previous, raw);
    }
  }
  return names;
}

}  // namespace tavrik
