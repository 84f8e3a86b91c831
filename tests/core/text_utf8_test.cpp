#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrik {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii text longer than eight bytes", true},
      {"K\xC3\xB6nig", true},                      // ö
      {"\xE2\x94\x80", true},                      // ─
      {"\xF0\x9F\x98\x80 smile", true},            // U+1F600
      {"\xEF\xBF\xBD", true},                      // U+FFFD
      {"abc\xFF", false},                          // never a UTF-8 byte
      {"\xC0\xAF", false},                         // overlong '/'
      {"\xE0\x80\xAF", false},                     // overlong, three bytes
      {"\xED\xA0\x80", false},                     // surrogate U+D800
      {"\xF4\x90\x80\x80", false},                 // above U+10FFFF
      {"12345678\xC3", false},                     // cut at the end after the fast path
      {"\xE2\x94", false},                         // cut
      {"\xC3\x28", false},                         // bad continuation
      {std::string("a\0b", 3), true},              // NUL is a character
      {"Latin-1 K\xF6nig", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace tavrik
