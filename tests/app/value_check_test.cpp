// The value readers of the command line: the value, or a usage error holding the reason
// alone, which the argument check puts after the argument's name.
#include "cli/value_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tavrik {
namespace {

// Runs tables of bad texts through the integer readers, each row pairing an input with the exact
// message expected, and tries one malformed float. A second test feeds texts that must be
// accepted, at or near the limits of their range.
struct Refusal {
  const char* text;
  const char* reason;
};

TEST(ValueReaders, RefusalsAreUsageErrorsWithTheReasonAlone) {
  // The last row is 2^64, one past the largest uint64_t; a minus sign counts here as an invalid
  // digit, not as a number too small.
  const Refusal unsigned_cases[] = {
      {"", "cannot parse integer from empty string"},
      {"1x", "invalid digit found in string"},
      {"-1", "invalid digit found in string"},
      {"18446744073709551616", "number too large to fit in target type"},
  };
  for (const Refusal& c : unsigned_cases) {
    const Result<uint64_t> r = read_unsigned(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.status().code(), StatusCode::usage_error) << c.text;
    EXPECT_EQ(r.status().message(), c.reason) << c.text;
  }
  // 2147483648 fits the int64_t result, so its refusal comes from the int32_t bounds passed in.
  const Refusal signed_cases[] = {
      {"", "cannot parse integer from empty string"},
      {"2147483648", "number too large to fit in target type"},
      {"-2147483649", "number too small to fit in target type"},
      {"+-1", "invalid digit found in string"},
  };
  for (const Refusal& c : signed_cases) {
    const Result<int64_t> r = read_signed(c.text, std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max());
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.status().code(), StatusCode::usage_error) << c.text;
    EXPECT_EQ(r.status().message(), c.reason) << c.text;
  }
  // An exponent mark needs digits after it.
  const Result<double> f = read_float("1.5e");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.status().message(), "invalid float literal");
}

TEST(ValueReaders, ValuesAtTheEdges) {
  EXPECT_EQ(read_unsigned("+18446744073709551615").value(), std::numeric_limits<uint64_t>::max());
  // The lower bound itself is accepted.
  EXPECT_EQ(read_signed("-2147483648", std::numeric_limits<int32_t>::min(),
                        std::numeric_limits<int32_t>::max())
                .value(),
            std::numeric_limits<int32_t>::min());
  EXPECT_EQ(read_signed("-0", -1, 1).value(), 0);
  // 0.25 is exact in binary, so plain equality holds.
  EXPECT_EQ(read_float("+0.25").value(), 0.25);
}

}  // namespace
}  // namespace tavrik
