/*
 * Parses JSON text straight into the openings tree in one forward pass, with no generic document
 * built in between. value() reads a scalar whole or pushes a Frame for a container, and the loop
 * in parse() advances the top frame by one key or element until the stack is empty. The frames
 * carry raw pointers into the OpeningsFile that run() owns, so results land in place. The first
 * failure stores its message through fail() and travels up as false, and run() then returns the
 * error in place of the partly filled tree.
 */
#include "eco/openings_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/utf8.h"

namespace tavrik {

namespace {

// What the schema expects of the next value.
enum class Want : uint8_t { kFile, kNode, kModel, kChildren, kText, kAny };

// The schema types have an object form with named fields and an array form with fields by
// position. The two skip kinds stand for containers under unknown keys, whose contents are checked
// as JSON and dropped.
enum class FrameKind : uint8_t {
  kFileObject,
  kFileArray,
  kNodeObject,
  kNodeArray,
  kModelObject,
  kModelArray,
  kChildren,
  kSkipObject,
  kSkipArray,
};

// The kind decides what target is cast to, so the two must be set together; skip frames carry a
// null target that is not read.
struct Frame {
  FrameKind kind;
  void* target;         // OpeningsFile*, TreeNode*, NodeModel* or std::vector<TreeNode>*
  uint32_t count = 0;   // keys or elements started so far
  uint8_t seen = 0;     // known keys met (bit per field)
};

// The last text is a fallback: value() accepts any well-formed value for kAny and so does not
// report a type mismatch for it.
const char* expected_text(Want want) {
  switch (want) {
    case Want::kFile: return "struct OpeningsFile";
    case Want::kNode: return "struct TreeNode";
    case Want::kModel: return "struct NodeModel";
    case Want::kChildren: return "a sequence";
    case Want::kText: return "a string";
    case Want::kAny: break;
  }
  return "a value";
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A float the way error messages show it: shortest round-trip digits, no exponent, and a
// decimal point always.
std::string float_text(double v) {
  // Scientific form gives one digit before the point and an exponent, from which the plain form is
  // rebuilt: 2.5e-03 has the digits 25 and exponent -3, so two zeros go after "0." and the result
  // is 0.0025.
  char sci[64];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  std::string s(sci, r.ptr);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  const size_t e = s.find('e');
  const int exp = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits.push_back(s[i]);
  std::string out;
  if (exp >= 0) {
    const size_t int_len = static_cast<size_t>(exp) + 1;
    // Too few digits to reach the point are filled up with zeros: 1e+03 has one digit and int_len
    // 4, giving 1000.0.
    if (digits.size() <= int_len) {
      out = digits + std::string(int_len - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, int_len) + "." + digits.substr(int_len);
    }
  } else {
    out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  }
  return sign + out;
}

// A string the way error messages quote it (escapes as in a debug listing).
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(c), 16);
          out += "\\u{" + std::string(buf, r.ptr) + "}";
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

class Parser {
 public:
  // Reserves the full depth that value() permits, so pushing a frame does not reallocate the
  // stack.
  explicit Parser(std::string_view text) : text_(text) { stack_.reserve(kMaxOpeningsNesting); }

  Result<OpeningsFile> run() {
    OpeningsFile file;
    if (!parse(file)) return Status::input_error(error_);
    return file;
  }

 private:
  bool parse(OpeningsFile& file) {
    if (!value(Want::kFile, &file)) return false;
    // For {"tree":{}} value() has pushed the file object; the first step reads the key and pushes
    // the node, the second closes the node, the third closes the file and empties the stack. A
    // scalar at the top has already failed in value().
    while (!stack_.empty()) {
      Frame& f = stack_.back();
      const bool ok = is_object(f.kind) ? object_step(f) : array_step(f);
      if (!ok) return false;
    }
    skip_ws();
    if (pos_ < text_.size()) return fail("trailing characters", pos_);
    return true;
  }

  static bool is_object(FrameKind k) {
    return k == FrameKind::kFileObject || k == FrameKind::kNodeObject ||
           k == FrameKind::kModelObject || k == FrameKind::kSkipObject;
  }

  // One key and its value (a container value is only opened), or the object's end.
  bool object_step(Frame& f) {
    skip_ws();
    if (at_end()) return fail("EOF while parsing an object", pos_);
    char c = text_[pos_];
    // The count tells a fresh object from one under way: only after a first key is a comma
    // required, and a closing brace directly after a comma is refused.
    if (f.count > 0) {
      if (c == '}') return close_object(f);
      if (c != ',') return fail("expected `,` or `}`", pos_);
      ++pos_;
      skip_ws();
      if (at_end()) return fail("EOF while parsing an object", pos_);
      c = text_[pos_];
      if (c == '}') return fail("trailing comma", pos_);
    } else if (c == '}') {
      return close_object(f);
    }
    if (c != '"') return fail("key must be a string", pos_);
    // Remembered so that a duplicate field is reported at the key's opening quote and not at the
    // colon behind it.
    const size_t key_at = pos_;
    if (!string(key_)) return false;
    skip_ws();
    if (at_end()) return fail("EOF while parsing an object", pos_);
    if (text_[pos_] != ':') return fail("expected `:`", pos_);
    ++pos_;
    ++f.count;

    // These defaults make an unknown key's value be read and dropped. As field stays -1, an
    // unknown key may also occur more than once.
    int field = -1;
    Want want = Want::kAny;
    void* target = nullptr;
    switch (f.kind) {
      case FrameKind::kFileObject:
        if (key_ == "tree") {
          field = 0;
          want = Want::kNode;
          target = &static_cast<OpeningsFile*>(f.target)->tree;
        }
        break;
      case FrameKind::kNodeObject: {
        auto* node = static_cast<TreeNode*>(f.target);
        if (key_ == "model") {
          field = 0;
          want = Want::kModel;
          target = &node->model;
        } else if (key_ == "children") {
          field = 1;
          want = Want::kChildren;
          target = &node->children;
        }
        break;
      }
      case FrameKind::kModelObject: {
        auto* model = static_cast<NodeModel*>(f.target);
        if (key_ == "name") {
          field = 0;
          target = &model->name;
        } else if (key_ == "eco") {
          field = 1;
          target = &model->eco;
        } else if (key_ == "polyHash") {
          field = 2;
          target = &model->polyHash;
        }
        if (field >= 0) want = Want::kText;
        break;
      }
      default:
        break;
    }
    if (field >= 0) {
      // Each known field has its own bit within its frame: polyHash is field 2, so its bit is 4,
      // and meeting it again finds that bit set. The check comes before value() so that a second
      // value cannot overwrite the first.
      const auto bit = static_cast<uint8_t>(1u << field);
      if (f.seen & bit) return fail("duplicate field `" + key_ + "`", key_at);
      f.seen |= bit;
    }
    // `f` may dangle once value() pushes a frame.
    return value(want, target);
  }

  bool close_object(Frame& f) {
    // Bit 1 is the tree field, the only one that must be present. Nodes and models may lack any of
    // theirs, which then keep their defaults.
    if (f.kind == FrameKind::kFileObject && !(f.seen & 1)) return fail("missing field `tree`", pos_);
    ++pos_;
    stack_.pop_back();
    return true;
  }

  // One element (a container element is only opened), or the array's end.
  bool array_step(Frame& f) {
    skip_ws();
    if (at_end()) return fail("EOF while parsing a list", pos_);
    char c = text_[pos_];
    if (f.count > 0) {
      if (c == ']') return close_array(f);
      if (c != ',') return fail("expected `,` or `]`", pos_);
      ++pos_;
      skip_ws();
      if (at_end()) return fail("EOF while parsing a value", pos_);
      c = text_[pos_];
      if (c == ']') return fail("trailing comma", pos_);
    } else if (c == ']') {
      return close_array(f);
    }
    // The count before the increment is the element's position, which selects the field in the
    // array forms. It is raised before value() is called, since f is not to be used after that.
    const uint32_t index = f.count++;
    switch (f.kind) {
      case FrameKind::kFileArray:
        if (index >= 1) return fail("trailing characters", pos_);
        return value(Want::kNode, &static_cast<OpeningsFile*>(f.target)->tree);
      case FrameKind::kNodeArray: {
        // A node array may stop early: [] leaves both fields at their defaults and one element
        // sets just the model. A third element is refused before it is parsed.
        auto* node = static_cast<TreeNode*>(f.target);
        if (index == 0) return value(Want::kModel, &node->model);
        if (index == 1) return value(Want::kChildren, &node->children);
        return fail("trailing characters", pos_);
      }
      case FrameKind::kModelArray: {
        auto* model = static_cast<NodeModel*>(f.target);
        if (index == 0) return value(Want::kText, &model->name);
        if (index == 1) return value(Want::kText, &model->eco);
        if (index == 2) return value(Want::kText, &model->polyHash);
        return fail("trailing characters", pos_);
      }
      case FrameKind::kChildren: {
        auto* children = static_cast<std::vector<TreeNode>*>(f.target);
        // Growing the vector may move the earlier siblings, which does no harm here: their frames
        // have been popped by now, and the frames still open point to ancestors, stored outside
        // this vector. Adding a child while a sibling's frame was open would leave a dangling
        // target.
        children->emplace_back();
        return value(Want::kNode, &children->back());
      }
      default:
        return value(Want::kAny, nullptr);
    }
  }

  bool close_array(Frame& f) {
    if (f.kind == FrameKind::kFileArray && f.count == 0)
      return fail("invalid length 0, expected struct OpeningsFile with 1 element", pos_);
    ++pos_;
    stack_.pop_back();
    return true;
  }

  // Reads a scalar value whole, or opens a container by pushing its frame.
  bool value(Want want, void* target) {
    skip_ws();
    if (at_end()) return fail("EOF while parsing a value", pos_);
    const size_t at = pos_;
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      FrameKind kind;
      // Files, nodes and models take either bracket, children only an array, and text neither. A
      // rejected container is reported at its opening bracket, before anything is pushed.
      switch (want) {
        case Want::kFile: kind = object ? FrameKind::kFileObject : FrameKind::kFileArray; break;
        case Want::kNode: kind = object ? FrameKind::kNodeObject : FrameKind::kNodeArray; break;
        case Want::kModel: kind = object ? FrameKind::kModelObject : FrameKind::kModelArray; break;
        case Want::kChildren:
          if (object) return invalid_type("map", want, at);
          kind = FrameKind::kChildren;
          break;
        case Want::kText: return invalid_type(object ? "map" : "sequence", want, at);
        default: kind = object ? FrameKind::kSkipObject : FrameKind::kSkipArray; break;
      }
      // Skipped containers count too. With 127 frames open, the next opening bracket fails,
      // whatever it belongs to.
      if (stack_.size() >= kMaxOpeningsNesting) return fail("recursion limit exceeded", at);
      ++pos_;
      stack_.push_back(Frame{kind, target});
      return true;
    }

    std::string unexpected;
    if (c == '"') {
      // Wanted text is unescaped directly into its field. Other strings go to scratch_, so that
      // even a skipped one is checked for bad escapes and bad UTF-8.
      std::string& s = want == Want::kText ? static_cast<std::optional<std::string>*>(target)->emplace()
                                           : scratch_;
      if (!string(s)) return false;
      if (want == Want::kText || want == Want::kAny) return true;
      unexpected = "string " + quoted(s);
    } else if (c == 'n' || c == 't' || c == 'f') {
      const std::string_view word = c == 'n' ? "null" : c == 't' ? "true" : "false";
      // Compares byte by byte so that the error names the first wrong place: "nul1" fails at the
      // 1. Characters after the full word are left for the next step to judge.
      for (size_t i = 0; i < word.size(); ++i) {
        if (pos_ >= text_.size()) return fail("EOF while parsing a value", pos_);
        if (text_[pos_] != word[i]) return fail("expected ident", pos_);
        ++pos_;
      }
      if (c == 'n') {
        // Null leaves the field without a value, as if its key were absent, but in an object the
        // key still counts as seen and cannot come again.
        if (want == Want::kText) {
          static_cast<std::optional<std::string>*>(target)->reset();
          return true;
        }
        unexpected = "null";
      } else {
        unexpected = "boolean `" + std::string(word) + "`";
      }
      if (want == Want::kAny) return true;
    } else if (c == '-' || is_digit(c)) {
      // No field takes a number, so it is only checked and worded for the message: a polyHash of
      // 12 without quotes gives "invalid type: integer `12`, expected a string".
      if (!number(unexpected)) return false;
      if (want == Want::kAny) return true;
    } else {
      return fail("expected value", at);
    }
    return invalid_type(unexpected, want, at);
  }

  bool invalid_type(const std::string& unexpected, Want want, size_t at) {
    return fail("invalid type: " + unexpected + ", expected " + expected_text(want), at);
  }

  // Reads a JSON number; `shown` is how an error message shows it.
  bool number(std::string& shown) {
    const size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (at_end()) return fail("EOF while parsing a value", pos_);
    if (!is_digit(text_[pos_])) return fail("invalid number", pos_);
    if (text_[pos_] == '0') {
      // A leading zero must stand alone in the whole part: 0 and 0.5 pass, 05 fails at the 5.
      ++pos_;
      if (!at_end() && is_digit(text_[pos_])) return fail("invalid number", pos_);
    } else {
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    bool integer = true;
    if (!at_end() && text_[pos_] == '.') {
      integer = false;
      ++pos_;
      if (at_end()) return fail("EOF while parsing a value", pos_);
      if (!is_digit(text_[pos_])) return fail("invalid number", pos_);
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    if (!at_end() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integer = false;
      ++pos_;
      if (!at_end() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (at_end()) return fail("EOF while parsing a value", pos_);
      if (!is_digit(text_[pos_])) return fail("invalid number", pos_);
      while (!at_end() && is_digit(text_[pos_])) ++pos_;
    }
    const std::string_view lit = text_.substr(start, pos_ - start);
    // Whole numbers that fit 64 bits are shown exactly. Larger ones fall through to the double
    // below: 18446744073709551616 is shown as 18446744073709552000.0, its shortest round-trip
    // digits filled up with zeros.
    if (integer) {
      if (!negative) {
        uint64_t u = 0;
        const auto r = std::from_chars(lit.data(), lit.data() + lit.size(), u);
        if (r.ec == std::errc()) {
          shown = "integer `" + std::to_string(u) + "`";
          return true;
        }
      } else {
        int64_t i = 0;
        const auto r = std::from_chars(lit.data(), lit.data() + lit.size(), i);
        if (r.ec == std::errc()) {
          shown = "integer `" + std::to_string(i) + "`";
          return true;
        }
      }
    }
    // strtod needs a terminating NUL, which a view into the middle of the text does not have,
    // hence the copy.
    const std::string copy(lit);
    const double d = std::strtod(copy.c_str(), nullptr);
    // A literal such as 1e999 turns into infinity and is refused, even under an unknown key.
    if (!std::isfinite(d)) return fail("number out of range", start);
    shown = "floating point `" + float_text(d) + "`";
    return true;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u".
  bool hex4(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return fail("EOF while parsing a string", pos_);
      const int h = hex_value(text_[pos_]);
      if (h < 0) return fail("invalid escape", pos_);
      out = out << 4 | static_cast<uint32_t>(h);
      ++pos_;
    }
    return true;
  }

  // Length of the valid UTF-8 character at pos_ (a byte >= 0x80), or 0.
  size_t utf8_len() const {
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data() + pos_);
    const size_t avail = text_.size() - pos_;
    // Tests the bound before the byte, so a character cut off by the end of the text counts as
    // invalid. The range checks further down read p[1] only after cont(1) has succeeded.
    auto cont = [&](size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
    const unsigned c = p[0];
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode ASCII in two bytes.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one from 0xA0 up
      // would encode a surrogate.
      if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)) return 0;
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one from 0x90 up lies beyond
      // U+10FFFF.
      if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)) return 0;
      return 4;
    }
    return 0;
  }

  // Reads a string at pos_ (its opening quote) into out, unescaped.
  bool string(std::string& out) {
    out.clear();
    ++pos_;
    for (;;) {
      // Plain ASCII is gathered into a run and appended in one go; the loop stops at a quote, a
      // backslash, a control character or a byte from 0x80 up, each handled below.
      const size_t run = pos_;
      while (!at_end()) {
        const auto b = static_cast<unsigned char>(text_[pos_]);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
        ++pos_;
      }
      out.append(text_.data() + run, pos_ - run);
      if (at_end()) return fail("EOF while parsing a string", pos_);
      const auto b = static_cast<unsigned char>(text_[pos_]);
      if (b == '"') {
        ++pos_;
        return true;
      }
      // A raw tab or line break inside a string is refused and must be written as an escape; 0x7F
      // passes.
      if (b < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string", pos_);
      if (b >= 0x80) {
        const size_t n = utf8_len();
        if (n == 0) return fail("invalid unicode code point", pos_);
        out.append(text_.data() + pos_, n);
        pos_ += n;
        continue;
      }
      ++pos_;  // the backslash
      if (at_end()) return fail("EOF while parsing a string", pos_);
      const char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape", pos_);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (at_end()) return fail("EOF while parsing a string", pos_);
            if (text_[pos_] != '\\') return fail("unexpected end of hex escape", pos_);
            ++pos_;
            if (at_end()) return fail("EOF while parsing a string", pos_);
            if (text_[pos_] != 'u') return fail("unexpected end of hex escape", pos_);
            ++pos_;
            uint32_t low = 0;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape", pos_);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(static_cast<char32_t>(cp), out);
          break;
        }
        default:
          // pos_ is already past the letter after the backslash, so one step back points at that
          // letter.
          return fail("invalid escape", pos_ - 1);
      }
    }
  }

  void skip_ws() {
    while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
  }
  bool at_end() const { return pos_ >= text_.size(); }

  bool fail(const std::string& message, size_t at) {
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < at && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    error_ = message + " at line " + std::to_string(line) + " column " + std::to_string(at - line_start + 1);
    return false;
  }

  // Borrowed, so the text must outlive the parser; the parsed tree holds its own copies of the
  // strings.
  std::string_view text_;
  size_t pos_ = 0;
  std::vector<Frame> stack_;
  // One buffer for the keys of all levels: a nested object overwrites it, so object_step is done
  // with the key before it calls value().
  std::string key_;
  std::string scratch_;
  std::string error_;
};

}  // namespace

// Each call makes a fresh Parser, because run() does not reset the position or the stack.
Result<OpeningsFile> parse_openings_json(std::string_view text) { return Parser(text).run(); }

}  // namespace tavrik
