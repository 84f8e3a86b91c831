/*
 * Reduces free text to names of ASCII letters, digits and single underscores, optionally led by an
 * index that keeps equal names apart.
 */
#include "support/case_name.h"

namespace tavrik::test {

std::string case_name(std::string_view label) {
  std::string name;
  bool gap = false;
  for (const char ch : label) {
    const bool keep =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!keep) {
      gap = true;
      continue;
    }
    // The underscore is written only when a kept character follows, so a trailing gap leaves
    // nothing; "--skip -1" becomes "skip_1".
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += ch;
  }
  return name;
}

std::string case_name(size_t index, std::string_view label) {
  const std::string rest = case_name(label);
  return rest.empty() ? std::to_string(index) : std::to_string(index) + "_" + rest;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

}  // namespace tavrik::test
