// Reading command-line value texts as the typed values of their options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "cli/command_def.h"

namespace tavrik {

// Each reader returns the value, or a usage error whose message is the reason alone (the
// caller names the argument).
Result<uint64_t> read_unsigned(std::string_view text);
Result<int64_t> read_signed(std::string_view text, int64_t min, int64_t max);
Result<double> read_float(std::string_view text);

// How an argument is named in messages: "--limit <LIMIT>", "<FILE>", "[INPUT]", "--progress".
std::string arg_display(const ArgDef& arg);

// Full check of one value text against its argument (UTF-8, allowed values, type and range).
// A usage error with the message (without "error: ") when it fails.
Status check_value(const ArgDef& arg, std::string_view text);

}  // namespace tavrik
