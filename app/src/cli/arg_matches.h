// What the parser found on a command line: the value texts of each argument by id, already
// checked against their definitions, and the subcommand with its own matches.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrik {

struct ArgMatches {
  // id -> every value text given, in command-line order; a flag holds one "true" per use.
  std::map<std::string, std::vector<std::string>> values;
  std::optional<std::string> subcommand_name;
  std::shared_ptr<ArgMatches> subcommand;  // set together with subcommand_name

  bool has(const std::string& id) const { return values.count(id) != 0; }
  // The value given for `id`, nothing when absent.
  std::optional<std::string> value(const std::string& id) const;
};

}  // namespace tavrik
