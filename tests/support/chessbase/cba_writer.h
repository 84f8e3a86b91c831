// Writes the annotation file (.cba) of a classic ChessBase database for tests: records of
// typed items, and the payloads of the item types.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

inline constexpr uint32_t kCbaGameStart = 0xFFFFFF;  // move number -1

struct CbaItem {
  uint32_t move = kCbaGameStart;  // 24 bits
  uint8_t type = 0;
  std::vector<uint8_t> payload{};
  std::optional<uint16_t> length = std::nullopt;  // default: head and payload
};

class CbaWriter {
 public:
  // The file starts with a few bytes, so that no record sits at offset 0 ("none").
  CbaWriter();
  // Appends a record; returns its offset. `entries` overrides the count of the head
  // (items + 1 by default).
  uint32_t add(const std::vector<CbaItem>& items, std::optional<uint32_t> entries = std::nullopt);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Payload of a text item (types 2 and 130).
std::vector<uint8_t> cba_text_payload(uint8_t language, std::string_view text);

struct CbaPeriod {
  uint32_t base = 0;       // hundredths of a second
  uint32_t increment = 0;
  uint16_t moves = 0;
};
std::vector<uint8_t> cba_time_control_payload(const std::vector<CbaPeriod>& periods);

std::vector<uint8_t> cba_web_link_payload(std::string_view url, std::string_view label);

// A quoted game (type 19). Names as stored; `date` packed year << 9 | month << 5 | day.
struct CbaQuotation {
  std::string white, black, event, site;
  uint16_t white_elo = 0, black_elo = 0, eco = 0;
  uint32_t date = 0;
  uint8_t round = 0;
  uint8_t result = 3;
  std::optional<std::vector<uint8_t>> setup;  // 28-byte block
  std::vector<uint8_t> moves;                 // encoded move words
};
std::vector<uint8_t> cba_quotation_payload(const CbaQuotation& q);

// Coordinate moves (e2e4, e7e8q, castling as e1g1) as quotation move words; the first word
// opens a line when `begin_first` is set, the last closes the main line.
std::vector<uint8_t> quotation_move_bytes(const std::vector<std::string>& moves,
                                          bool begin_first = false);

}  // namespace tavrik::test
