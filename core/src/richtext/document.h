// The document tree a rich text becomes before it is written as djot: blocks (paragraphs,
// headings, separators, diagrams) holding inline nodes (plain text, bold, italic, classed
// spans, links, pictures, chess spans). The tree is at most a few levels deep: the
// converter nests Strong, Emphasis and Span around plain text only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrik::richtext {

// Class names are fixed words ("right", "center", "indent", "underline", "large", "small",
// "mono", "figurine", the colour names), written unescaped.
using ClassList = std::vector<std::string>;

struct TextInline {
  struct Plain { std::string text; };
  struct Strong { std::vector<TextInline> children; };
  struct Emphasis { std::vector<TextInline> children; };
  struct Span {
    ClassList classes;
    std::vector<TextInline> children;
    std::optional<std::string> color;  // "#rrggbb"
  };
  struct Hyperlink {
    std::string url;
    std::vector<TextInline> children;
  };
  struct Image { std::string url; };
  struct ChessSpan { std::string text; };  // a game command, verbatim

  using Value = std::variant<Plain, Strong, Emphasis, Span, Hyperlink, Image, ChessSpan>;
  Value value;
};

using InlineList = std::vector<TextInline>;

struct TextBlock {
  struct Paragraph {
    ClassList classes;
    InlineList inlines;
  };
  struct Heading {
    ClassList classes;
    InlineList inlines;
    uint8_t level = 1;  // 1..3
  };
  struct ThematicBreak {};
  struct FenDiagram {
    std::string fen;  // piece placement only
    std::string csl;  // "Ga1 Rb2", may be empty
    std::string cal;  // "Ge2e4", may be empty
    bool large = false;
  };

  using Value = std::variant<Paragraph, Heading, ThematicBreak, FenDiagram>;
  Value value;
};

}  // namespace tavrik::richtext
