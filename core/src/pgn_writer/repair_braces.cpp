#include "pgn_writer/repair_braces.h"

#include <algorithm>
#include <vector>

#include "pgn_writer/unicode_space.h"

namespace tavrik {
namespace {

// A lone "}" takes the kind of the nearest unclosed "[" or "(" before it, a lone "{" the
// kind of the nearest unopened "]" or ")" after it; brackets pair up per kind, each kind on
// its own. Both are found with one pass each way instead of a scan per brace, so a comment
// full of braces stays linear.
void rewrite_braces(std::string_view original, std::string& out) {
  std::vector<size_t> braces, squares, parens;
  for (size_t i = 0; i < original.size(); ++i) {
    switch (original[i]) {
      case '[': squares.push_back(i); break;
      case ']': if (!squares.empty()) squares.pop_back(); break;
      case '(': parens.push_back(i); break;
      case ')': if (!parens.empty()) parens.pop_back(); break;
      case '{': braces.push_back(i); break;
      case '}':
        if (!braces.empty()) {
          out[braces.back()] = '(';
          out[i] = ')';
          braces.pop_back();
        } else {
          const bool square = !squares.empty() && (parens.empty() || squares.back() > parens.back());
          out[i] = square ? ']' : ')';
        }
        break;
      default: break;
    }
  }
  if (braces.empty()) return;
  // The lone "{"s, decided from the right.
  squares.clear();
  parens.clear();
  size_t next = braces.size();
  for (size_t i = original.size(); i-- > 0 && next > 0;) {
    if (i == braces[next - 1]) {
      const bool square = !squares.empty() && (parens.empty() || squares.back() < parens.back());
      out[i] = square ? '[' : '(';
      --next;
      continue;
    }
    switch (original[i]) {
      case ']': squares.push_back(i); break;
      case '[': if (!squares.empty()) squares.pop_back(); break;
      case ')': parens.push_back(i); break;
      case '(': if (!parens.empty()) parens.pop_back(); break;
      default: break;
    }
  }
}

bool needs_line_rebuild(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return true;
  size_t start = 0;
  bool first = true;
  while (true) {
    const size_t lf = text.find('\n', start);
    const std::string_view line = text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
    if (is_blank_text(line)) return true;
    if (!first && line.front() == '[') return true;
    if (lf == std::string_view::npos) return false;
    first = false;
    start = lf + 1;
  }
}

std::string rebuild_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!is_blank_text(line)) {
      if (!out.empty()) {
        out.push_back('\n');
        if (line.front() == '[') out.push_back(' ');
      }
      out.append(line);
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return out;
}

}  // namespace

std::string repair_braces(std::string_view text) {
  const std::string_view trimmed = trim_ascii_space(text);
  // Most comments (clock and eval commands) hold nothing to repair: one pass tells.
  const bool plain = std::none_of(trimmed.begin(), trimmed.end(),
                                  [](char c) { return c == '{' || c == '}' || c == '\r' || c == '\n'; });
  if (plain && !is_blank_text(trimmed)) return std::string(trimmed);
  std::string out(trimmed);
  if (out.find_first_of("{}") != std::string::npos) rewrite_braces(trimmed, out);
  if (needs_line_rebuild(out)) return rebuild_lines(out);
  return out;
}

}  // namespace tavrik
