/*
 * Renders usage lines, help pages and error texts from a CommandDef. render_help gathers commands,
 * arguments and options as rows of a left column and a help text, and append_rows aligns and wraps
 * each group on its own. render_usage supplies the line that appears in help pages and that
 * callers pass to render_error.
 */
#include "cli/help_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/value_check.h"

namespace tavrik {

namespace {

constexpr size_t kWidth = 100;
// Joins the words of a bracketed note, so that wrapping never splits "[default: 0]".
constexpr char kHardSpace = '\x01';

using Row = std::pair<std::string, std::string>;  // left column, help text

// Appends `rows` with their help texts in one column, wrapped at kWidth.
void append_rows(std::string& out, const std::vector<Row>& rows) {
  size_t left = 0;
  for (const auto& [l, r] : rows) left = std::max(left, l.size());
  // Two spaces before the left column and two after it: a longest entry of 12 bytes puts the help
  // texts at column 16. Widths are counted in bytes.
  const size_t indent = 2 + left + 2;
  // Trailing spaces are removed before hard spaces become ordinary ones. This also clears the
  // padding of a row whose help text is empty.
  auto emit = [&out](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    for (char& c : line) {
      if (c == kHardSpace) c = ' ';
    }
    out += line + "\n";
  };
  for (const auto& [l, r] : rows) {
    std::string line = "  " + l + std::string(left - l.size() + 2, ' ');
    size_t col = line.size();
    size_t pos = 0;
    bool first_word = true;
    while (pos < r.size()) {
      size_t end = r.find(' ', pos);
      if (end == std::string::npos) end = r.size();
      const std::string_view word(r.data() + pos, end - pos);
      // A word moves to a new line only if it fits there. With an indent of 30 and 95 columns
      // used, a 6-byte word wraps, but a 70-byte word stays and runs past the width, since a fresh
      // line would not hold it either. The first word never wraps, which avoids an empty line.
      if (!first_word && col + 1 + word.size() > kWidth && indent + word.size() < kWidth) {
        emit(line);
        line = std::string(indent, ' ');
        col = indent;
        first_word = true;
      }
      if (!first_word) {
        line += ' ';
        ++col;
      }
      line += word;
      col += word.size();
      first_word = false;
      pos = end + 1;
    }
    emit(line);
  }
}

// Four spaces stand in for a missing "-o, ", so the long names line up.
std::string option_left(const ArgDef& a) {
  std::string s = a.short_name ? std::string("-") + a.short_name + ", " : std::string("    ");
  s += "--" + a.long_name;
  if (a.type != ValueType::kFlag) s += " <" + a.value_name + ">";
  return s;
}

// " [text]" with the spaces inside the brackets made hard.
std::string note(const std::string& text) {
  std::string n = " [" + text + "]";
  // Starts at 1 to keep the leading space ordinary: the line may break before the bracket but not
  // inside it.
  for (size_t i = 1; i < n.size(); ++i) {
    if (n[i] == ' ') n[i] = kHardSpace;
  }
  return n;
}

std::string option_help(const ArgDef& a) {
  std::string s = a.help;
  if (a.default_text) s += note("default: " + *a.default_text);
  if (!a.allowed.empty()) {
    std::string list;
    for (size_t i = 0; i < a.allowed.size(); ++i) list += (i ? ", " : "") + a.allowed[i];
    s += note("possible values: " + list);
  }
  return s;
}

}  // namespace

std::string render_usage(const CommandDef& command, const std::string& path) {
  std::string s = path;
  // Required options do not count, because they are written out below. For export this gives
  // "tavrik export [OPTIONS] --output <OUTPUT> <INPUT>".
  const bool any_optional = std::any_of(command.args.begin(), command.args.end(),
                                        [](const ArgDef& a) { return !a.positional && !a.required; });
  if (any_optional) s += " [OPTIONS]";
  for (const auto& a : command.args) {
    if (!a.positional && a.required) {
      s += ' ';
      s += arg_display(a);
    }
  }
  // A second pass puts positional arguments after the required options, whatever their order in
  // the definition.
  for (const auto& a : command.args) {
    if (a.positional) {
      s += ' ';
      s += arg_display(a);
    }
  }
  if (!command.subcommands.empty()) s += " [COMMAND]";
  return s;
}

std::string render_help(const CommandDef& command, const std::string& path, bool top_level) {
  std::string out;
  if (!command.about.empty()) out += command.about + "\n\n";
  out += "Usage: " + render_usage(command, path) + "\n";
  if (!command.subcommands.empty()) {
    std::vector<Row> rows;
    for (const auto& sub : command.subcommands) rows.emplace_back(sub.name, sub.about);
    // Added by hand, as the definition holds no such subcommand. The same goes for the help and
    // version options below.
    rows.emplace_back("help", "Print this message or the help of the given subcommand(s)");
    out += "\nCommands:\n";
    append_rows(out, rows);
  }
  std::vector<Row> positionals;
  for (const auto& a : command.args) {
    if (a.positional) positionals.emplace_back(arg_display(a), option_help(a));
  }
  if (!positionals.empty()) {
    out += "\nArguments:\n";
    append_rows(out, positionals);
  }
  std::vector<Row> options;
  for (const auto& a : command.args) {
    if (!a.positional) options.emplace_back(option_left(a), option_help(a));
  }
  options.emplace_back("-h, --help", "Print help");
  if (top_level && command.version) options.emplace_back("-V, --version", "Print version");
  out += "\nOptions:\n";
  append_rows(out, options);
  return out;
}

std::string render_error(const std::string& message, const std::string& usage) {
  return "error: " + message + "\n\nUsage: " + usage + "\n\nFor more information, try '--help'.\n";
}

}  // namespace tavrik
