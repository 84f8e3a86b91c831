// What the import loop tells the rich-text converter of the text's tournament, for the links
// it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrik::richtext {

struct TextTournament {
  std::optional<std::string> title;  // absent also when empty
  std::optional<std::string> place;
  std::optional<uint32_t> year;  // absent without a date or with year 0
};

}  // namespace tavrik::richtext
