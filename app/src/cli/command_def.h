// The declarative shape of a command line: commands, their arguments and value checks.
// Order in these lists is definition order, which is also the order shown in help.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrik {

enum class ValueType {
  kText,  // any valid UTF-8 text
  kU64,   // unsigned 64-bit decimal (machine words too: 64-bit on every target)
  kI32,   // signed 32-bit decimal
  kU32,   // read as signed 64-bit, then checked against 0..=4294967295
  kI64,   // signed 64-bit decimal
  kF64,   // decimal floating point
  kFlag,  // takes no value; present = true
};

struct ArgDef {
  std::string id;          // the record field's name
  std::string value_name;  // the id in capitals
  ValueType type = ValueType::kText;
  bool positional = false;
  bool required = false;
  char short_name = 0;     // 0: none
  std::string long_name;   // empty for positional arguments
  std::optional<std::string> default_text;
  std::vector<std::string> allowed;  // empty: any value
  bool repeatable = false;
  bool negative_value = false;  // a negative number as the following word is this option's value
  uint64_t min_unsigned = 0;    // lower bound of unsigned values
  std::string reserved_prefix;  // text values beginning with it are refused ("" = none)
  std::string reserved_for;     // what such values mean to the program, for the message
  std::string help;
};

struct CommandDef {
  std::string name;
  std::string about;
  std::optional<std::string> version;  // top level only
  std::vector<ArgDef> args;
  std::vector<CommandDef> subcommands;
};

}  // namespace tavrik
