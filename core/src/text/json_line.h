// One JSON object on one line, as the program hands lines to its host and writes its logs:
// keys in the order they are added, integers in decimal, strings escaped one way.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace tavrik {

// Appends `text` as a JSON string in quotes: '"', '\\' and control characters escaped
// (\b \f \n \r \t, others as \u00xx), everything else as it stands; invalid UTF-8 becomes
// U+FFFD the way the JSON library replaces it.
void append_json_string(std::string& out, std::string_view text);

// The escaped body of a valid UTF-8 `text`, without quotes. Pieces of a valid text may be
// escaped one after another: only ASCII bytes are ever escaped.
void append_json_escaped(std::string& out, std::string_view text);

class JsonLine {
 public:
  JsonLine& add(std::string_view key, std::string_view text);
  JsonLine& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
  JsonLine& add(std::string_view key, const std::string& text) {
    return add(key, std::string_view(text));
  }
  JsonLine& add(std::string_view key, bool value);
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
           !std::is_same_v<T, char>) JsonLine& add(std::string_view key, T value) {
    return add_raw(key, std::to_string(value));
  }
  JsonLine& add_null(std::string_view key) { return add_raw(key, "null"); }
  // A value already written as JSON (a number in a format of its own, an array).
  JsonLine& add_raw(std::string_view key, std::string_view json);

  // "{...}" without and with the closing line feed.
  std::string text() const { return out_ + '}'; }
  std::string line() const { return out_ + "}\n"; }

 private:
  void key(std::string_view name);

  std::string out_ = "{";
};

}  // namespace tavrik
