// The naming and fix-ups of guiding-text files: labels, unique names, blank HTML bodies and
// the links of HTML versions.
#include "chessbase/guiding_text_files.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrik::chessbase {
namespace {

TEST(GuidingTextFiles, LabelsAndNames) {
  EXPECT_EQ(text_language_code(0), "en");
  EXPECT_EQ(text_language_code(6), "pt");
  EXPECT_EQ(text_language_code(7), "lang-7");
  EXPECT_EQ(text_label_part("en", "50%,x"), "en=50%25%2Cx");  // "%" first, so "%2C" stays
  EXPECT_EQ(text_label_part("de", std::nullopt), "de");
  EXPECT_EQ(text_label("a.dj", {"en=A", "de"}), "text:a.dj[en=A,de]");
  EXPECT_EQ(text_label("b.html", {}), "text:b.html[]");
  std::set<std::string> used = {"intro.dj"};
  EXPECT_EQ(unique_text_name("intro", "dj", used), "intro-2.dj");
  EXPECT_EQ(unique_text_name("intro", "dj", used), "intro-3.dj");
  EXPECT_EQ(unique_text_name("intro", "html", used), "intro.html");
}

TEST(GuidingTextFiles, BlankBodies) {
  struct Case {
    const char* html;
    bool blank;
  };
  for (const Case& c :
       {Case{"<body> \n\t</body>", true}, Case{"<html><body class=\"x\">\n</body></html>", true},
        Case{"<body>x</body>", false}, Case{"no body here", false}, Case{"<body>  ", false},
        Case{"<body", false}}) {
    EXPECT_EQ(html_body_blank(c.html), c.blank) << c.html;
  }
}

TEST(GuidingTextFiles, HtmlLinks) {
  const std::string prefix = "../../assets/db/";
  // Search masks: backslashes become slashes up to the closing quote or parenthesis.
  EXPECT_EQ(fix_html_links("CBLink( \ttag_double_search_mask,a\\b,c\\d) x\\y", std::nullopt,
                           std::nullopt, prefix)
                .text,
            "CBLink( \ttag_double_search_mask,a/b,c/d) x\\y");
  EXPECT_EQ(
      fix_html_links("CBLink(tag_search_mask,a\\b\"c\\d", std::nullopt, std::nullopt, prefix).text,
      "CBLink(tag_search_mask,a/b\"c\\d");
  EXPECT_EQ(fix_html_links("CBLink(other_mask,a\\b)", std::nullopt, std::nullopt, prefix).text,
            "CBLink(other_mask,a\\b)");
  // With a companion its links lead into the asset folder and no backslash is left.
  EXPECT_EQ(
      fix_html_links("B.html\\a.css B.html/b.png c\\d", std::string("B.html"), std::nullopt, prefix)
          .text,
      "../../assets/db/a.css ../../assets/db/b.png c/d");
  // Without one, a text that names the missing companion says so.
  const HtmlText missing =
      fix_html_links("see B.html\\a.png", std::nullopt, std::string("B.html"), prefix);
  EXPECT_TRUE(missing.refers_to_missing);
  EXPECT_EQ(missing.text, "see B.html\\a.png");
  EXPECT_FALSE(
      fix_html_links("plain", std::nullopt, std::string("B.html"), prefix).refers_to_missing);
  EXPECT_TRUE(fix_html_links("plain", std::nullopt, std::string(), prefix).refers_to_missing);
  EXPECT_FALSE(fix_html_links("B.html", std::nullopt, std::nullopt, prefix).refers_to_missing);
}

TEST(GuidingTextFiles, PseudoRow) {
  const GameRow row = text_pseudo_row("Intro", "text:intro.dj[en=Intro]", {{"TextYear", "2024"}});
  EXPECT_EQ(row.white, "Intro");
  ASSERT_TRUE(row.tags);
  EXPECT_EQ(*row.tags, std::vector<std::string>{"text:intro.dj[en=Intro]"});
  EXPECT_EQ(row.result, GameResult::kAbsent);
  EXPECT_EQ(row.move_count, 0);
  EXPECT_TRUE(row.move_tree.empty());
  EXPECT_EQ(row.min_wp + row.min_wn + row.min_wb + row.min_wr + row.min_wq, 8 + 2 + 2 + 2 + 1);
  EXPECT_EQ(row.min_bq, 1);
  EXPECT_FALSE(text_pseudo_row("", "text:untitled.dj[]", {}).headers);
}

}  // namespace
}  // namespace tavrik::chessbase
