// One definition per option: the record field it fills, its names and help. Its value type
// follows from the field's type, and its default is the field's initial value, rendered once
// when the table is built; parsing, help and the record are all read from the table.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/status.h"
#include "cli/arg_matches.h"
#include "cli/command_def.h"
#include "cli/value_check.h"

namespace tavrik {

// The words of an enum option, in the order of its values; specialised beside each enum's
// options.
template <typename T>
struct OptionWords;

// Decimal text of a default value ("-50"; a double as its shortest round-trip text, "0.02").
template <typename T>
std::string render_option_default(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return std::string(OptionWords<T>::words[static_cast<size_t>(value)]);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
  }
}

// Reads checked value texts from the matches by option id, remembering the first missing
// argument and the first value that will not read as its field's type.
class MatchReader {
 public:
  explicit MatchReader(const ArgMatches& m) : m_(m) {}

  // The field of `id` from the matches: nothing for an absent optional field, false for an
  // absent flag; an absent plain field is a missing argument.
  template <typename T>
  void read(const std::string& id, T& field) {
    if constexpr (std::is_same_v<T, bool>) {
      field = m_.has(id);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      const auto it = m_.values.find(id);
      field = it == m_.values.end() ? std::vector<std::string>{} : it->second;
    } else if constexpr (is_optional<T>::value) {
      const auto v = m_.value(id);
      if (!v) {
        field.reset();
        return;
      }
      typename T::value_type value{};
      if (convert(*v, value)) {
        field = std::move(value);
      } else {
        wrong_type(id);
      }
    } else {
      const auto v = m_.value(id);
      if (!v) {
        missing(id);
        return;
      }
      if (!convert(*v, field)) wrong_type(id);
    }
  }

  // The first missing argument and the first broken invariant; a broken invariant outranks it.
  const std::optional<std::string>& missing_argument() const { return missing_; }
  const std::optional<Status>& broken() const { return broken_; }

 private:
  template <typename T>
  struct is_optional : std::false_type {};
  template <typename T>
  struct is_optional<std::optional<T>> : std::true_type {};

  template <typename T>
  static bool convert(const std::string& text, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
      out = text;
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      const auto& words = OptionWords<T>::words;
      for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == text) {
          out = static_cast<T>(i);
          return true;
        }
      }
      return false;
    } else if constexpr (std::is_same_v<T, double>) {
      const Result<double> n = read_float(text);
      if (n) out = *n;
      return n.is_ok();
    } else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
      const Result<uint64_t> n = read_unsigned(text);
      if (n) out = static_cast<T>(*n);
      return n.is_ok();
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      const Result<int64_t> n = read_signed(text, std::numeric_limits<int64_t>::min(),
                                            std::numeric_limits<int64_t>::max());
      if (!n || *n < 0 || *n > int64_t{std::numeric_limits<uint32_t>::max()}) return false;
      out = static_cast<uint32_t>(*n);
      return true;
    } else {
      static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>,
                    "no reading for this field type");
      const Result<int64_t> n =
          read_signed(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      if (n) out = static_cast<T>(*n);
      return n.is_ok();
    }
  }

  void missing(const std::string& id) {
    if (!missing_) missing_ = "the following required argument was not provided: " + id;
  }
  void wrong_type(const std::string& id) {
    if (!broken_)
      broken_ = Status::internal_error("internal error: the value of " + id +
                                       " does not read as its type");
  }

  const ArgMatches& m_;
  std::optional<std::string> missing_;
  std::optional<Status> broken_;
};

// One option of Record: its definition for the parser and help, and how its field is read.
template <typename Record>
struct Option {
  ArgDef def;
  void (*read)(MatchReader&, const std::string& id, Record&) = nullptr;
};

namespace option_detail {

template <typename T>
struct Field {
  using type = T;
  static constexpr bool optional = false;
};
template <typename T>
struct Field<std::optional<T>> {
  using type = T;
  static constexpr bool optional = true;
};

template <typename T>
constexpr ValueType value_type() {
  if constexpr (std::is_same_v<T, bool>) return ValueType::kFlag;
  else if constexpr (std::is_same_v<T, double>) return ValueType::kF64;
  else if constexpr (std::is_same_v<T, uint32_t>) return ValueType::kU32;
  else if constexpr (std::is_same_v<T, int32_t>) return ValueType::kI32;
  else if constexpr (std::is_same_v<T, int64_t>) return ValueType::kI64;
  else if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) return ValueType::kU64;
  else return ValueType::kText;  // text, a list of texts, an enum's words
}

inline std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

inline std::string hyphenated(std::string s) {
  for (char& c : s) {
    if (c == '_') c = '-';
  }
  return s;
}

}  // namespace option_detail

// The option of a field, named after its id ("batch_size": --batch-size <BATCH_SIZE>). A plain
// field that is neither required nor a flag defaults to its initial value in Record{}.
template <auto Member, typename Record, typename T>
Option<Record> make_option(T Record::*, std::string id, std::string help, bool positional,
                           bool required) {
  using Field = option_detail::Field<T>;
  using Value = typename Field::type;
  Option<Record> o;
  ArgDef& a = o.def;
  a.id = std::move(id);
  a.value_name = option_detail::upper(a.id);
  a.type = option_detail::value_type<Value>();
  a.positional = positional;
  a.required = required;
  if (!positional) a.long_name = option_detail::hyphenated(a.id);
  a.help = std::move(help);
  if constexpr (std::is_same_v<Value, std::vector<std::string>>) {
    a.repeatable = true;
  } else if constexpr (!Field::optional && !std::is_same_v<Value, bool>) {
    if (!required) a.default_text = render_option_default(Record{}.*Member);
  }
  if constexpr (std::is_enum_v<Value>) {
    for (const auto word : OptionWords<Value>::words) a.allowed.emplace_back(word);
  }
  o.read = [](MatchReader& r, const std::string& field_id, Record& record) {
    r.read(field_id, record.*Member);
  };
  return o;
}

template <auto Member>
auto option(std::string id, std::string help) {
  return make_option<Member>(Member, std::move(id), std::move(help), false, false);
}
template <auto Member>
auto required_option(std::string id, std::string help) {
  return make_option<Member>(Member, std::move(id), std::move(help), false, true);
}
template <auto Member>
auto positional(std::string id, std::string help, bool required) {
  return make_option<Member>(Member, std::move(id), std::move(help), true, required);
}

template <typename Record>
std::vector<ArgDef> arg_defs(const std::vector<Option<Record>>& options) {
  std::vector<ArgDef> defs;
  for (const auto& o : options) defs.push_back(o.def);
  return defs;
}

// Every option's field, in table order.
template <typename Record>
void read_options(const std::vector<Option<Record>>& options, MatchReader& r, Record& record) {
  for (const auto& o : options) o.read(r, o.def.id, record);
}

}  // namespace tavrik
