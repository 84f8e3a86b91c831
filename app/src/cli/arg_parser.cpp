/*
 * Matches the words of a command line against a command definition and yields matches, help text
 * or a rendered error. One parser handles each command level, reading words left to right; at a
 * subcommand name it closes its own level and hands the position to a new parser, which consumes
 * the rest. Values are checked before they are kept, and required arguments and defaults are
 * settled once a level ends. The first error or help request stops the parse.
 */
#include "cli/arg_parser.h"

#include <utility>

#include "cli/help_text.h"
#include "cli/value_check.h"

namespace tavrik {

// When an argument was given several times, the last value wins.
std::optional<std::string> ArgMatches::value(const std::string& id) const {
  const auto it = values.find(id);
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

namespace {

// Compares with literal digits, so the locale has no influence.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-5", "-0.5", "-.5": a word that reads as a negative number.
bool looks_negative_number(const std::string& w) {
  return w.size() >= 2 && w[0] == '-' && (is_digit(w[1]) || (w[1] == '.' && w.size() > 2 && is_digit(w[2])));
}

// A word the parser reads as options rather than as a value.
bool looks_like_option(const std::string& w) { return w.size() >= 2 && w[0] == '-'; }

// Parses one command level. It holds references to the definition and the words, so both must
// outlive it, and `pos_` points at the next unread word.
class LevelParser {
 public:
  LevelParser(const CommandDef& command, const std::vector<std::string>& args, size_t pos,
              std::string path, bool top_level)
      : command_(command), args_(args), pos_(pos), path_(std::move(path)), top_(top_level) {}

  ParseOutcome run();

 private:
  // Errors show the usage of the level where they arose, through its own `path_`.
  ParseOutcome error(const std::string& message) const {
    return ParseError{render_error(message, render_usage(command_, path_))};
  }
  HelpRequest help() const { return HelpRequest{render_help(command_, path_, top_)}; }

  const ArgDef* find_long(std::string_view name) const {
    for (const auto& a : command_.args) {
      if (!a.positional && a.long_name == name) return &a;
    }
    return nullptr;
  }
  const ArgDef* find_short(char c) const {
    for (const auto& a : command_.args) {
      if (!a.positional && a.short_name == c) return &a;
    }
    return nullptr;
  }
  const CommandDef* find_subcommand(const std::string& name) const {
    for (const auto& s : command_.subcommands) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }

  // Records one value; a usage error when it fails its check or repeats an option.
  Status store(const ArgDef& arg, const std::string& text);
  // Takes the value of `arg` from the next word; a usage error when there is none.
  Status store_next(const ArgDef& arg);
  ParseOutcome help_subcommand();
  std::optional<ParseOutcome> finish();

  const CommandDef& command_;
  const std::vector<std::string>& args_;
  size_t pos_;
  std::string path_;
  bool top_;
  ArgMatches matches_;
};

// Looking up the list creates an empty entry, and `has` tests only for the key. A rejected first
// value must therefore erase the entry, or the argument would appear to be present.
Status LevelParser::store(const ArgDef& arg, const std::string& text) {
  auto& list = matches_.values[arg.id];
  if (!list.empty() && !arg.repeatable) {
    return Status::usage_error("the argument '" + arg_display(arg) + "' cannot be used multiple times");
  }
  if (Status why = check_value(arg, text); !why.is_ok()) {
    if (list.empty()) matches_.values.erase(arg.id);
    return why;
  }
  list.push_back(text);
  return Status::ok();
}

// The position moves on only once the next word is accepted as a value. A lone "-" is accepted,
// whereas "--" and words like "-x" are not.
Status LevelParser::store_next(const ArgDef& arg) {
  const std::string none = "a value is required for '" + arg_display(arg) + "' but none was supplied";
  if (pos_ >= args_.size()) return Status::usage_error(none);
  const std::string& next = args_[pos_];
  // "-5" passes only for arguments that allow negative values. For others the error suggests the
  // attached form, which skips this test because it goes straight to `store`.
  if (looks_like_option(next) && !(arg.negative_value && looks_negative_number(next))) {
    if (looks_negative_number(next)) {
      return Status::usage_error(none + "\n\n  tip: to pass '" + next + "' as its value, attach it: '--" +
                                 arg.long_name + "=" + next + "'");
    }
    return Status::usage_error(none);
  }
  ++pos_;
  return store(arg, next);
}

// Runs after "help" has been read. "help" alone and "help help" show this level, "help sub" shows
// that subcommand, and "help sub x" is an error naming "x", as only one level can be asked for.
ParseOutcome LevelParser::help_subcommand() {
  if (pos_ >= args_.size() || (args_[pos_] == "help" && pos_ + 1 == args_.size())) return help();
  const std::string& name = args_[pos_];
  const CommandDef* sub = find_subcommand(name);
  if (sub == nullptr || pos_ + 1 < args_.size()) {
    const std::string& bad = sub == nullptr ? name : args_[pos_ + 1];
    return error("unrecognized subcommand '" + bad + "'");
  }
  return HelpRequest{render_help(*sub, path_ + " " + sub->name, false)};
}

// Required arguments, then defaults for what is absent.
std::optional<ParseOutcome> LevelParser::finish() {
  // All missing arguments are gathered into one message. This runs before defaults are filled in,
  // so a default does not satisfy a required argument.
  std::string missing;
  for (const auto& a : command_.args) {
    if (a.required && !matches_.has(a.id)) missing += "\n  " + arg_display(a);
  }
  if (!missing.empty()) return error("the following required arguments were not provided:" + missing);
  for (const auto& a : command_.args) {
    if (matches_.has(a.id) || !a.default_text) continue;
    // Defaults pass the same check as typed values, so a default that breaks its own definition
    // ends in an error.
    if (Status why = check_value(a, *a.default_text); !why.is_ok()) return error(why.message());
    matches_.values[a.id].push_back(*a.default_text);
  }
  return std::nullopt;
}

// Each word is tried in a fixed order: the "--" marker, long option, short cluster, subcommand,
// then positional. After "--" only the last applies, so "-x" or a subcommand name can be given as
// plain values.
ParseOutcome LevelParser::run() {
  bool escaped = false;  // after "--" every word is positional
  size_t next_positional = 0;
  while (pos_ < args_.size()) {
    const std::string word = args_[pos_++];
    if (!escaped && word == "--") {
      escaped = true;
      continue;
    }
    if (!escaped && word.size() > 2 && word.compare(0, 2, "--") == 0) {
      const size_t eq = word.find('=');
      // For "--depth=5" the sign is at index 7, so five characters from index 2 give "depth".
      // Without a sign the rest of the word is the name.
      const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      // Tested before the definitions and before required arguments, so help works on an otherwise
      // incomplete command line.
      if (name == "help") return help();
      if (top_ && command_.version && name == "version") {
        return HelpRequest{command_.name + " " + *command_.version + "\n"};
      }
      const ArgDef* arg = find_long(name);
      if (arg == nullptr) return error("unexpected argument '" + word.substr(0, eq) + "' found");
      Status why;
      if (arg->type == ValueType::kFlag) {
        if (eq != std::string::npos) {
          why = Status::usage_error("unexpected value '" + word.substr(eq + 1) + "' for '" + arg_display(*arg) +
                                    "' found; no more were expected");
        } else {
          why = store(*arg, "true");
        }
      } else if (eq != std::string::npos) {
        // "--name=" stores an empty text, subject to the argument's check, and does not take the
        // next word.
        why = store(*arg, word.substr(eq + 1));
      } else {
        why = store_next(*arg);
      }
      if (!why.is_ok()) return error(why.message());
      continue;
    }
    if (!escaped && looks_like_option(word) && word != "--") {
      // A cluster of short options; a valued one takes the rest of the word or the next word.
      for (size_t i = 1; i < word.size(); ++i) {
        const char c = word[i];
        if (c == 'h') return help();
        if (top_ && command_.version && c == 'V') return HelpRequest{command_.name + " " + *command_.version + "\n"};
        const ArgDef* arg = find_short(c);
        if (arg == nullptr) return error("unexpected argument '-" + word.substr(i, 1) + "' found");
        Status why;
        if (arg->type == ValueType::kFlag) {
          why = store(*arg, "true");
          if (!why.is_ok()) return error(why.message());
          continue;
        }
        std::string rest = word.substr(i + 1);
        // "-n5" and "-n=5" both give "5". In "-vn5", with `v` a flag, the loop first records `v`
        // and then gives "5" to `n`.
        if (!rest.empty() && rest.front() == '=') rest.erase(0, 1);
        // The length test tells "-n", which takes the next word, from "-n=", which stores an empty
        // text.
        why = rest.empty() && i + 1 == word.size() ? store_next(*arg) : store(*arg, rest);
        if (!why.is_ok()) return error(why.message());
        break;
      }
      continue;
    }
    if (!escaped && !command_.subcommands.empty()) {
      if (word == "help") return help_subcommand();
      if (const CommandDef* sub = find_subcommand(word)) {
        // This level is closed before the inner one starts, so its missing arguments are reported
        // before any word after the subcommand name is read, even "--help".
        if (auto stop = finish()) return *stop;
        LevelParser inner(*sub, args_, pos_, path_ + " " + sub->name, false);
        ParseOutcome outcome = inner.run();
        // Only matches are nested under this level. Help and errors from the inner parser go up
        // unchanged, already rendered with its longer path.
        if (auto* m = std::get_if<ArgMatches>(&outcome)) {
          matches_.subcommand_name = sub->name;
          matches_.subcommand = std::make_shared<ArgMatches>(std::move(*m));
          // The inner parser has read to the end of the words, so nothing is left for this level.
          return std::move(matches_);
        }
        return outcome;
      }
    }
    const ArgDef* target = nullptr;
    size_t seen = 0;
    for (const auto& a : command_.args) {
      if (!a.positional) continue;
      // Picks the definition whose rank among positionals equals the number already filled. With
      // two defined, a third word finds no target and is reported as unexpected.
      if (seen++ == next_positional) {
        target = &a;
        break;
      }
    }
    if (target == nullptr) return error("unexpected argument '" + word + "' found");
    ++next_positional;
    if (Status why = store(*target, word); !why.is_ok()) return error(why.message());
  }
  if (auto stop = finish()) return *stop;
  return std::move(matches_);
}

}  // namespace

// Starts at the first word as the top level, the only one that answers to "--version" and "-V".
ParseOutcome parse_args(const CommandDef& command, const std::vector<std::string>& args,
                        const std::string& bin_name) {
  LevelParser parser(command, args, 0, bin_name, true);
  return parser.run();
}

}  // namespace tavrik
