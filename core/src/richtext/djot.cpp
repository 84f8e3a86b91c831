/*
 * Writes the tree of blocks and inline nodes as djot by appending to one output string.
 * render_djot passes each block to render_block, which hands inline lists to render_inlines; runs
 * of plain text go on to escape_plain and other nodes to render_inline, which recurses into
 * children. Escaping takes two steps: escape_plain knows nothing of its place in a block, so
 * escape_block_start looks at a paragraph again once its text is written. The functions outside
 * the inner namespace share these helpers, and nothing is kept between calls.
 */
#include "richtext/djot.h"

#include <algorithm>
#include <type_traits>

#include "text/white_space.h"

namespace tavrik::richtext {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The unsigned parameter matters: a negative char would index in front of kHex. A blank, 0x20,
// becomes "%20".
void append_percent(unsigned char c, std::string& out) {
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

bool is_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// These get a backslash wherever they stand. '-' and ':' are missing on purpose, as escape_plain
// decides on them by their neighbours.
bool always_escaped(char c) {
  switch (c) {
    case '!': case '$': case '*': case '<': case '[': case ']': case '^': case '_':
    case '{': case '|': case '}': case '~': case '\\': case '`':
      return true;
    default:
      return false;
  }
}

// Characters that may stand between the two colons of a djot symbol (:name:).
bool symbol_char(char c) { return is_alnum(c) || c == '+' || c == '-' || c == '_'; }

// Bytes that may need a backslash (or, for line ends, a blank).
bool needs_attention(char c) { return always_escaped(c) || c == '-' || c == ':' || c == '\r' || c == '\n'; }

// Takes turns between copying a harmless stretch and deciding on one special byte. Decisions look
// only inside `s`, so text split over neighbouring nodes has to be joined first, as render_inlines
// does; two nodes holding "-" each would otherwise come out as a bare "--".
void escape_plain(std::string_view s, std::string& out) {
  bool bare_hyphen = false;  // the previous character was a '-' written without backslash
  size_t i = 0;
  while (i < s.size()) {
    // Copy the stretch that needs nothing at once.
    size_t j = i;
    while (j < s.size() && !needs_attention(s[j])) ++j;
    if (j > i) {
      out.append(s.data() + i, j - i);
      bare_hyphen = false;
      i = j;
      if (i == s.size()) break;
    }
    char c = s[i];
    // Two line feeds in a row would end the paragraph. Each byte is replaced by itself, so "\r\n"
    // gives two blanks.
    if (c == '\r' || c == '\n') c = ' ';
    bool escape = always_escaped(c);
    if (c == '-') {
      // Every second hyphen of a run is escaped, so that no two bare ones touch and form a dash:
      // "---" becomes "-\--".
      escape = bare_hyphen;
      bare_hyphen = !escape;
    } else {
      bare_hyphen = false;
    }
    if (c == ':' && i + 1 < s.size()) {
      size_t k = i + 1;
      while (k < s.size() && symbol_char(s[k])) ++k;
      // Only a colon with a second one after it, with nothing but symbol characters between, can
      // open a symbol. ":ok:" becomes "\:ok:", where the last colon finds no partner and stays
      // bare; "a:b" is unchanged.
      escape = k < s.size() && s[k] == ':';
    }
    if (escape) out.push_back('\\');
    out.push_back(c);
    ++i;
  }
}

void render_inlines(const InlineList& inlines, std::string& out);

// wrap_delimited, appending to `out`.
void append_wrapped(std::string_view text, std::string_view open, std::string_view close, std::string& out) {
  const std::string_view middle = trim_white_space(text);
  if (middle.empty()) {
    out += text;
    return;
  }
  // `middle` is a view into `text`, so the pointer difference is the length of the leading white
  // space. It has to stay outside because djot does not open emphasis before a blank or close it
  // after one: " a " with "*" gives " *a* ".
  const size_t lead = static_cast<size_t>(middle.data() - text.data());
  out += text.substr(0, lead);
  out += open;
  out += middle;
  out += close;
  out += text.substr(lead + middle.size());
}

void render_children_wrapped(const InlineList& children, std::string_view open, std::string_view close,
                             std::string& out) {
  // The children go to a buffer of their own, since the white space at their edges is known only
  // after rendering.
  std::string inner;
  render_inlines(children, inner);
  append_wrapped(inner, open, close, out);
}

void render_inline(const TextInline& node, std::string& out) {
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, TextInline::Plain>) {
          escape_plain(n.text, out);
        } else if constexpr (std::is_same_v<T, TextInline::Strong>) {
          render_children_wrapped(n.children, "*", "*", out);
        } else if constexpr (std::is_same_v<T, TextInline::Emphasis>) {
          render_children_wrapped(n.children, "_", "_", out);
        } else if constexpr (std::is_same_v<T, TextInline::Span>) {
          std::vector<std::pair<std::string, std::string>> pairs;
          if (n.color) pairs.emplace_back("color", *n.color);
          // The attributes are part of the closing delimiter because they must follow the bracket
          // directly, as in "[text]{.mono}". A span with blank content therefore loses its
          // attributes too.
          std::string close(1, ']');
          close += djot_attributes(n.classes, pairs);
          render_children_wrapped(n.children, "[", close, out);
        } else if constexpr (std::is_same_v<T, TextInline::Hyperlink>) {
          // Unlike the wrapped nodes, a link keeps its brackets even when its text is empty, and
          // edge white space stays inside them.
          out.push_back('[');
          render_inlines(n.children, out);
          out += "](";
          out += escape_link_destination(n.url);
          out.push_back(')');
        } else if constexpr (std::is_same_v<T, TextInline::Image>) {
          out += "![](";
          out += escape_link_destination(n.url);
          out.push_back(')');
        } else {
          static_assert(std::is_same_v<T, TextInline::ChessSpan>);
          // A verbatim span ends at a backtick run as long as its opening one, so the fence is one
          // longer than the longest run inside: "a``b" gets three on each side, text without
          // backticks gets one. The text itself takes no backslashes.
          size_t longest = 0, run = 0;
          for (const char c : n.text) {
            run = c == '`' ? run + 1 : 0;
            longest = std::max(longest, run);
          }
          const std::string fence(longest + 1, '`');
          out += fence;
          out += n.text;
          out += fence;
          out += "{.chess}";
        }
      },
      node.value);
}

// Adjacent plain nodes are escaped as one text, as merge_adjacent_text would join them,
// without copying the tree.
void render_inlines(const InlineList& inlines, std::string& out) {
  std::string joined;
  for (size_t i = 0; i < inlines.size();) {
    const auto* first = std::get_if<TextInline::Plain>(&inlines[i].value);
    if (!first) {
      render_inline(inlines[i++], out);
      continue;
    }
    size_t end = i + 1;
    while (end < inlines.size() && std::holds_alternative<TextInline::Plain>(inlines[end].value)) ++end;
    // A lone node is escaped straight from the tree; only runs of two or more are copied into
    // `joined`, whose storage is reused from run to run.
    if (end == i + 1) {
      escape_plain(first->text, out);
    } else {
      joined.clear();
      for (size_t k = i; k < end; ++k) joined += std::get<TextInline::Plain>(inlines[k].value).text;
      escape_plain(joined, out);
    }
    i = end;
  }
}

// A backslash where the paragraph's text (from `start` of `text`) would otherwise start a
// block other than a paragraph: a list item, heading, block quote, caption or definition.
void escape_block_start(std::string& text, size_t start) {
  // For blank text the search gives npos, which min turns into the size, so that `r` is empty and
  // nothing is inserted.
  const size_t lead = std::min(text.find_first_not_of(" \t", start), text.size());
  const std::string_view r = std::string_view(text).substr(lead);
  if (r.empty()) return;
  const char c = r[0];
  size_t at = std::string::npos;  // where the backslash goes, counted in r
  // Inline escaping has already run, so a leading '*', '^' or '|' of plain text carries its
  // backslash by now and needs no test here. The same holds for ":ok:", which now starts with a
  // backslash and does not get a second one.
  if (c == '(' || c == ':' || c == '#' || c == '>') {
    at = 0;
  } else if ((c == '-' || c == '+') && (r.size() == 1 || r[1] == ' ' || r[1] == '\t')) {
    at = 0;
  } else if (is_alnum(c)) {
    // List markers may be numbers or letters, so a whole run of either counts when ')' or '.' and
    // then white space or the end follow. "12. May" becomes "12\. May", while "1.5" stays as it
    // is.
    size_t k = 1;
    while (k < r.size() && is_alnum(r[k])) ++k;
    if (k < r.size() && (r[k] == ')' || r[k] == '.') &&
        (k + 1 == r.size() || white_space_len(r, k + 1) > 0)) {
      at = k;
    }
  }
  if (at != std::string::npos) text.insert(lead + at, 1, '\\');
}

std::string attribute_line(const ClassList& classes) {
  return classes.empty() ? std::string() : djot_attributes(classes, {}) + "\n";
}

void render_block(const TextBlock& block, std::string& out) {
  std::visit(
      [&](const auto& b) {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, TextBlock::Paragraph>) {
          out += attribute_line(b.classes);
          // Taken after the attribute line, so that escape_block_start looks at the paragraph's
          // own first character and not at '{'.
          const size_t start = out.size();
          render_inlines(b.inlines, out);
          escape_block_start(out, start);
        } else if constexpr (std::is_same_v<T, TextBlock::Heading>) {
          out += attribute_line(b.classes);
          // The level is the number of marks: 2 gives "## ". As the text comes after them, it does
          // not start the line and needs no escape_block_start.
          out.append(b.level, '#');
          out.push_back(' ');
          render_inlines(b.inlines, out);
        } else if constexpr (std::is_same_v<T, TextBlock::ThematicBreak>) {
          out += "***";
        } else {
          static_assert(std::is_same_v<T, TextBlock::FenDiagram>);
          ClassList classes;
          if (b.large) classes.emplace_back("large");
          std::vector<std::pair<std::string, std::string>> pairs;
          if (!b.csl.empty()) pairs.emplace_back("csl", b.csl);
          if (!b.cal.empty()) pairs.emplace_back("cal", b.cal);
          // The attribute line is left out when there is nothing to say; a large diagram with one
          // green square gives {.large csl="Ga1"} above the fence.
          if (!classes.empty() || !pairs.empty()) out += djot_attributes(classes, pairs) + "\n";
          out += "``` fen\n";
          out += b.fen;
          out += "\n```";
        }
      },
      block.value);
}

}  // namespace

std::string render_djot(const std::vector<TextBlock>& blocks) {
  std::string out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i) out += "\n\n";
    render_block(blocks[i], out);
  }
  out.push_back('\n');
  return out;
}

// With both lists empty the result is "{}". Spans keep that, while attribute_line and the diagram
// branch avoid the call.
std::string djot_attributes(const ClassList& classes,
                            const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out = "{";
  bool first = true;
  // Shared by both loops, so one blank also separates the last class from the first pair.
  const auto sep = [&] {
    if (!first) out.push_back(' ');
    first = false;
  };
  for (const std::string& c : classes) {
    sep();
    out.push_back('.');
    out += c;
  }
  for (const auto& [key, value] : pairs) {
    sep();
    out += key;
    out += "=\"";
    out += value;
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

std::string render_djot_inlines(const InlineList& inlines) {
  std::string out;
  render_inlines(inlines, out);
  return out;
}

std::string render_djot_inline(const TextInline& node) {
  std::string out;
  render_inline(node, out);
  return out;
}

InlineList merge_adjacent_text(const InlineList& inlines) {
  InlineList out;
  out.reserve(inlines.size());
  for (const TextInline& node : inlines) {
    std::visit(
        [&](const auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, TextInline::Plain>) {
            if (!out.empty()) {
              // Comparing with the last node written, not the last one read, lets a run of any
              // length collapse into one node. The return leaves only the visitor; the loop goes
              // on.
              if (auto* prev = std::get_if<TextInline::Plain>(&out.back().value)) {
                prev->text += n.text;
                return;
              }
            }
            out.push_back(node);
          } else if constexpr (std::is_same_v<T, TextInline::Strong> || std::is_same_v<T, TextInline::Emphasis>) {
            out.push_back(TextInline{T{merge_adjacent_text(n.children)}});
          } else if constexpr (std::is_same_v<T, TextInline::Span>) {
            out.push_back(TextInline{TextInline::Span{n.classes, merge_adjacent_text(n.children), n.color}});
          } else if constexpr (std::is_same_v<T, TextInline::Hyperlink>) {
            out.push_back(TextInline{TextInline::Hyperlink{n.url, merge_adjacent_text(n.children)}});
          } else {
            // Images and chess spans have no children to merge and are copied whole.
            out.push_back(node);
          }
        },
        node.value);
  }
  return out;
}

std::string wrap_delimited(std::string_view text, std::string_view open, std::string_view close) {
  std::string out;
  out.reserve(text.size() + open.size() + close.size());
  append_wrapped(text, open, close, out);
  return out;
}

std::string escape_link_destination(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (size_t i = 0; i < url.size();) {
    // A white-space character may take several bytes, and each of them is written as its own %XX.
    // '%' is copied as it is, so a destination that is already encoded is not encoded twice: "a
    // b%20c" becomes "a%20b%20c".
    const size_t ws = white_space_len(url, i);
    if (ws > 0) {
      for (size_t k = 0; k < ws; ++k) append_percent(static_cast<unsigned char>(url[i + k]), out);
      i += ws;
      continue;
    }
    const char c = url[i++];
    // A backslash would escape the closing parenthesis of the link.
    if (c == '(' || c == ')' || c == '\\') {
      append_percent(static_cast<unsigned char>(c), out);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tavrik::richtext
