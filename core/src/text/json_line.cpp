/*
 * Builds a JSON object by appending to one string: each add writes the key through key(), then the
 * value. Valid text is copied in runs between escaped bytes, and text that is not valid UTF-8 goes
 * through the JSON library.
 */
#include "text/json_line.h"

#include <nlohmann/json.hpp>

#include "text/utf8.h"

namespace tavrik {

void append_json_escaped(std::string& out, std::string_view text) {
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* p = run; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    char escaped[6] = {'\\', 'u', '0', '0', "0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]};
    size_t len = 2;
    switch (c) {
      case '"': escaped[1] = '"'; break;
      case '\\': escaped[1] = '\\'; break;
      case '\b': escaped[1] = 'b'; break;
      case '\f': escaped[1] = 'f'; break;
      case '\n': escaped[1] = 'n'; break;
      case '\r': escaped[1] = 'r'; break;
      case '\t': escaped[1] = 't'; break;
      default: len = 6; break;
    }
    // Flushes the plain bytes gathered since the last escape; the run then restarts behind the
    // escaped byte.
    out.append(run, static_cast<size_t>(p - run));
    out.append(escaped, len);
    run = p + 1;
  }
  out.append(run, static_cast<size_t>(end - run));
}

void append_json_string(std::string& out, std::string_view text) {
  if (!is_valid_utf8(text)) {
    out += nlohmann::json(std::string(text))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  out += '"';
  append_json_escaped(out, text);
  out += '"';
}

void JsonLine::key(std::string_view name) {
  // The string starts as "{", so a size of 1 means no key is written yet.
  if (out_.size() > 1) out_ += ',';
  append_json_string(out_, name);
  out_ += ':';
}

JsonLine& JsonLine::add(std::string_view name, std::string_view text) {
  key(name);
  append_json_string(out_, text);
  return *this;
}

JsonLine& JsonLine::add(std::string_view name, bool value) {
  return add_raw(name, value ? "true" : "false");
}

JsonLine& JsonLine::add_raw(std::string_view name, std::string_view json) {
  key(name);
  out_ += json;
  return *this;
}

}  // namespace tavrik
