/*
 * Decides whether an argument's text is acceptable and turns numeric text into its value. The
 * integer readers take off the sign and leave digits and overflow to one shared routine, while
 * floats go through from_chars. check_value runs these readers for the verdict alone, drops the
 * number and puts the argument's name before the reason. MatchReader later converts with the same
 * readers and bounds, so a number that passes the check also converts. Nothing here keeps state
 * between calls.
 */
#include "cli/value_check.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "text/utf8.h"

namespace tavrik {

namespace {

constexpr const char* kEmpty = "cannot parse integer from empty string";
constexpr const char* kBadDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kTooSmall = "number too small to fit in target type";

// Magnitude of the digits of `text`; the reason as for the readers when they are not all
// digits or the number passes `limit`.
Result<uint64_t> read_magnitude(std::string_view digits, uint64_t limit, bool negative) {
  // Reached by a lone sign such as "+": the callers have already answered an empty text with its
  // own reason.
  if (digits.empty()) return Status::usage_error(kBadDigit);
  uint64_t v = 0;
  bool overflow = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return Status::usage_error(kBadDigit);
    const auto d = static_cast<uint64_t>(c - '0');
    // Tests v * 10 + d > limit without computing it, so nothing wraps. With limit 2147483647 and v
    // 214748364, digit 7 passes (2147483640 / 10 = 214748364) but 8 overflows (2147483639 / 10 =
    // 214748363). The limit must be at least 9, or limit - d would wrap. Scanning goes on after an
    // overflow, so a later non-digit is still reported as a bad digit.
    if (!overflow && (v > (limit - d) / 10)) overflow = true;
    if (!overflow) v = v * 10 + d;
  }
  if (overflow) return Status::usage_error(negative ? kTooSmall : kTooLarge);
  return v;
}

std::string quote(std::string_view s) {
  std::string r;
  r.reserve(s.size() + 2);
  r.push_back('\'');
  r.append(s);
  r.push_back('\'');
  return r;
}

}  // namespace

Result<uint64_t> read_unsigned(std::string_view text) {
  if (text.empty()) return Status::usage_error(kEmpty);
  if (text.front() == '+') text.remove_prefix(1);
  return read_magnitude(text, std::numeric_limits<uint64_t>::max(), false);
}

Result<int64_t> read_signed(std::string_view text, int64_t min, int64_t max) {
  if (text.empty()) return Status::usage_error(kEmpty);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Negating min directly would overflow for the lowest int64_t, hence the detour through min + 1:
  // for -2147483648 it gives 2147483647 + 1 = 2147483648.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  const Result<uint64_t> read = read_magnitude(text, limit, negative);
  if (!read) return read.status();
  const uint64_t mag = *read;
  if (!negative) return static_cast<int64_t>(mag);
  // The magnitude 2^63 does not fit int64_t, but one less does: "-50" becomes -49 - 1. Zero is
  // split off because mag - 1 would wrap.
  return mag == 0 ? int64_t{0} : -static_cast<int64_t>(mag - 1) - 1;
}

Result<double> read_float(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && body.front() == '+') body.remove_prefix(1);
  // from_chars takes no '+' and no hex here, and must consume the whole text.
  double v = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  // A second '+' is refused, as is trailing text: "1.5x" stops at the x. This comes before the
  // range case, so v is recomputed only for a text that is a number throughout.
  if (body.empty() || (!body.empty() && body.front() == '+') || r.ec == std::errc::invalid_argument ||
      r.ptr != body.data() + body.size()) {
    return Status::usage_error("invalid float literal");
  }
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and underflow as zero, like the standard decimal reading.
    std::string copy(body);
    v = std::strtod(copy.c_str(), nullptr);
  }
  return v;
}

std::string arg_display(const ArgDef& arg) {
  if (arg.positional) return arg.required ? "<" + arg.value_name + ">" : "[" + arg.value_name + "]";
  std::string s = "--" + arg.long_name;
  if (arg.type != ValueType::kFlag) s += " <" + arg.value_name + ">";
  return s;
}

Status check_value(const ArgDef& arg, std::string_view text) {
  // Comes first because the later messages quote the text.
  if (!is_valid_utf8(text)) return Status::usage_error("invalid UTF-8 was detected in one or more arguments");
  const std::string head = "invalid value " + quote(text) + " for " + quote(arg_display(arg));
  // A list of allowed words decides alone, by exact match; type and reserved prefix are then not
  // consulted.
  if (!arg.allowed.empty()) {
    for (const auto& allowed : arg.allowed) {
      if (allowed == text) return Status::ok();
    }
    std::string list;
    for (const auto& allowed : arg.allowed) {
      if (!list.empty()) list += ", ";
      list += allowed;
    }
    return Status::usage_error(head + "\n  [possible values: " + list + "]");
  }
  switch (arg.type) {
    case ValueType::kText:
      // The emptiness test matters: every text starts with an empty prefix.
      if (!arg.reserved_prefix.empty() && text.starts_with(arg.reserved_prefix)) {
        return Status::usage_error(head + ": values beginning with " + quote(arg.reserved_prefix) +
                                   " are reserved for " + arg.reserved_for);
      }
      return Status::ok();
    case ValueType::kFlag:
      return Status::ok();
    case ValueType::kU64: {
      const Result<uint64_t> v = read_unsigned(text);
      if (!v) return Status::usage_error(head + ": " + v.status().message());
      // Only the lower bound is left to test, as the reader has refused anything above the
      // maximum.
      if (*v < arg.min_unsigned) {
        return Status::usage_error(head + ": " + std::string(text) + " is not in " +
                                   std::to_string(arg.min_unsigned) + "..=" +
                                   std::to_string(std::numeric_limits<uint64_t>::max()));
      }
      return Status::ok();
    }
    case ValueType::kI32:
      if (const Result<int64_t> v = read_signed(text, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max());
          !v) {
        return Status::usage_error(head + ": " + v.status().message());
      }
      return Status::ok();
    case ValueType::kI64:
      if (const Result<int64_t> v = read_signed(text, std::numeric_limits<int64_t>::min(),
                                                std::numeric_limits<int64_t>::max());
          !v) {
        return Status::usage_error(head + ": " + v.status().message());
      }
      return Status::ok();
    case ValueType::kU32: {
      // Read with the full 64-bit range so that "-1" gets the message naming 0..=4294967295; only
      // numbers beyond int64_t get the reader's own reason.
      const Result<int64_t> v = read_signed(text, std::numeric_limits<int64_t>::min(),
                                            std::numeric_limits<int64_t>::max());
      if (!v) return Status::usage_error(head + ": " + v.status().message());
      if (*v < 0 || *v > int64_t{std::numeric_limits<uint32_t>::max()}) {
        return Status::usage_error(head + ": " + std::to_string(*v) + " is not in 0..=4294967295");
      }
      return Status::ok();
    }
    case ValueType::kF64:
      // No range applies, so "1e999" is accepted as infinity.
      if (const Result<double> v = read_float(text); !v) {
        return Status::usage_error(head + ": " + v.status().message());
      }
      return Status::ok();
  }
  return Status::ok();
}

}  // namespace tavrik
