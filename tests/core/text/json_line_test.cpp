/*
 * Checks the JSON line writer in two ways. Single strings go through append_json_string and must
 * match what the JSON library writes for the same bytes, valid UTF-8 or not. Whole objects built
 * by chained add calls are compared with literal text, which fixes key order, number format and
 * the final newline.
 */
#include "text/json_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavrik {
namespace {

// What the lines were built with before: the JSON library's compact dump.
std::string library_dump(const std::string& text) {
  // Indent -1 gives the compact form, false leaves non-ASCII characters unescaped, and replace
  // puts U+FFFD for invalid UTF-8 where the default handler would throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonLine, StringsAreEscapedAsTheJsonLibraryDoes) {
  // The explicit length 12 keeps the text after the NUL, where a plain literal would end at "nul
  // ".
  const std::vector<std::string> texts = {
      "",
      "plain",
      "bad \"move\" \\ here",
      std::string("\b\f\n\r\t\x01\x1f\x7f", 8),
      std::string("nul \0 inside", 12),
      "caf\xc3\xa9 \xe2\x99\x9e \xf0\x9f\x98\x80",  // valid multi-byte sequences
      "lone \xff byte",
      "cut \xe2\x99",  // truncated sequence at the end
      "\xc0\xaf overlong",
      "\xed\xa0\x80 surrogate",
      "\xf4\x90\x80\x80 above U+10FFFF",
      "\x80\x80 continuations then \"quote\"",
  };
  for (const std::string& text : texts) {
    std::string ours;
    append_json_string(ours, text);
    EXPECT_EQ(ours, library_dump(text)) << testing::PrintToString(text);
  }
}

// The largest uint64_t is included because a detour through a signed type or a double would change
// its digits. line() ends with a newline, text() does not.
TEST(JsonLine, LinesKeepTheirKeyOrderAndNumbers) {
  // Shapes the program prints, each against the text it was built from before.
  EXPECT_EQ(
      JsonLine()
          .add("type", "progress")
          .add("games", uint64_t{2})
          .add("moves", uint64_t{4})
          .add("errors", uint64_t{1})
          .add("bytes_read", uint64_t{18446744073709551615u})
          .line(),
      "{\"type\":\"progress\",\"games\":2,\"moves\":4,\"errors\":1,\"bytes_read\":18446744073709551615}\n");
  EXPECT_EQ(JsonLine()
                .add("type", "skipped")
                .add("game_id", int32_t{-7})
                .add("reason", "bad \"move\"")
                .line(),
            "{\"type\":\"skipped\",\"game_id\":-7,\"reason\":\"bad \\\"move\\\"\"}\n");
  EXPECT_EQ(JsonLine().add("filtered", true).add("cut", size_t{0}).add("kept", uint32_t{3}).text(),
            "{\"filtered\":true,\"cut\":0,\"kept\":3}");
  EXPECT_EQ(JsonLine().add_raw("share", "0.25").add_null("mtime").add("dotprod", false).text(),
            "{\"share\":0.25,\"mtime\":null,\"dotprod\":false}");
  EXPECT_EQ(JsonLine().text(), "{}");
}

}  // namespace
}  // namespace tavrik
