/*
 * Holds the building blocks for storing a guiding text: names and labels, link repair in HTML, the
 * marker row and the file itself. They share no state; the set of used names belongs to the
 * caller. Failures to write end as warnings and are not returned.
 */
#include "chessbase/guiding_text_files.h"

#include "io/file.h"
#include "output/line_output.h"
#include "text/white_space.h"

namespace tavrik::chessbase {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern matches at every position, so the loop below would not end.
  if (from.empty()) return;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Continues behind the inserted text, so a replacement that contains the pattern, such as
    // "%25" for "%", is not replaced again.
    at += to.size();
  }
}

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_link_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The search-mask arguments of CBLink( calls are paths ChessBase writes with backslashes.
void fix_search_mask_links(std::string& text) {
  static constexpr std::string_view kCall = "CBLink(";
  size_t at = 0;
  while ((at = text.find(kCall, at)) != std::string::npos) {
    size_t p = at + kCall.size();
    while (p < text.size() && is_link_blank(text[p])) ++p;
    const size_t word_start = p;
    while (p < text.size() && is_word_char(text[p])) ++p;
    // The whole word is compared, so a longer name that merely begins with one of these two does
    // not match.
    const std::string_view word(text.data() + word_start, p - word_start);
    if (word == "tag_search_mask" || word == "tag_double_search_mask") {
      for (; p < text.size() && text[p] != '"' && text[p] != ')'; ++p) {
        // One character replaces one, so the length and all positions stay valid during the scan.
        if (text[p] == '\\') text[p] = '/';
      }
    }
    at = p > at ? p : at + 1;
  }
}

}  // namespace

std::string text_language_code(uint32_t language) {
  static constexpr const char* kCodes[] = {"en", "de", "fr", "es", "it", "nl", "pt"};
  if (language < std::size(kCodes)) return kCodes[language];
  return "lang-" + std::to_string(language);
}

std::string unique_text_name(const std::string& slug, std::string_view extension,
                             std::set<std::string>& used) {
  const std::string ext(extension);
  std::string name = slug + "." + ext;
  // With "intro.html" and "intro-2.html" taken, the next is "intro-3.html". The extension is part
  // of the compared name, so "intro.txt" would still be free.
  for (uint64_t n = 2; used.contains(name); ++n) name = slug + "-" + std::to_string(n) + "." + ext;
  used.insert(name);
  return name;
}

std::string text_label_part(const std::string& code, const std::optional<std::string>& title) {
  if (!title) return code;
  std::string escaped = *title;
  // "%" has to go first, or the "%" of "%2C" would be escaped as well. "50%, won" becomes "50%25,
  // won" and then "50%25%2C won".
  replace_all(escaped, "%", "%25");
  replace_all(escaped, ",", "%2C");
  return code + "=" + escaped;
}

// The file name "intro.html" with the parts "en=Intro" and "de" gives
// "text:intro.html[en=Intro,de]". Titles cannot add a separator, as text_label_part has escaped
// their commas.
std::string text_label(const std::string& file_name, const std::vector<std::string>& parts) {
  std::string label = "text:" + file_name + "[";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) label += ',';
    label += parts[k];
  }
  label += ']';
  return label;
}

// Blank must be proved: if a tag is missing or written in capitals, the answer is false and the
// text counts as having content.
bool html_body_blank(std::string_view html) {
  const size_t body = html.find("<body");
  if (body == std::string_view::npos) return false;
  const size_t open_end = html.find('>', body);
  if (open_end == std::string_view::npos) return false;
  const size_t close = html.find("</body", open_end + 1);
  if (close == std::string_view::npos) return false;
  return trim_white_space(html.substr(open_end + 1, close - open_end - 1)).empty();
}

HtmlText fix_html_links(std::string text, const std::optional<std::string>& companion_name,
                        const std::optional<std::string>& missing_companion,
                        const std::string& link_prefix) {
  HtmlText out;
  // Runs with or without a companion. A companion path inside a search mask has "/" from here on,
  // and the second replacement below is the one that catches it.
  if (text.find('\\') != std::string::npos) fix_search_mask_links(text);
  if (companion_name) {
    // With the companion "Tex" and the prefix "assets/", "Tex\a.jpg" becomes "assets/a.jpg".
    replace_all(text, *companion_name + "\\", link_prefix);
    replace_all(text, *companion_name + "/", link_prefix);
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
  } else if (missing_companion) {
    out.refers_to_missing = text.find(*missing_companion) != std::string::npos;
  }
  out.text = std::move(text);
  return out;
}

GameRow text_pseudo_row(const std::string& title, std::string label,
                        std::vector<std::pair<std::string, std::string>> headers) {
  GameRow row;
  row.white = title;
  row.tags = std::vector<std::string>{std::move(label)};
  // Left unset when there are no text tags, rather than set to an empty list.
  if (!headers.empty()) row.headers = std::move(headers);
  row.move_count = 0;
  row.min_wp = row.min_bp = 8;
  row.min_wn = row.min_bn = 2;
  row.min_wb = row.min_bb = 2;
  row.min_wr = row.min_br = 2;
  row.min_wq = row.min_bq = 1;
  return row;
}

void write_text_file(const std::string& folder, const std::string& name, std::string_view content) {
  if (const int error = io::make_folders(folder)) {
    warn_cannot_write(folder, error);
    return;
  }
  const std::string path = folder + "/" + name;
  io::SysResult<io::Fd> out = io::create_file(path);
  int error = out.error;
  if (out.ok()) {
    error = io::write_all(out.value.get(), content);
    const int closed = out.value.close();
    // Closing can report a write error that came late. It counts only when writing succeeded, so
    // the first error is the one shown.
    if (error == 0) error = closed;
  }
  if (error != 0) warn_cannot_write(path, error);
}

void warn_cannot_write(const std::string& path, int error) {
  // Also the plain form of the asset folder warning, used there when --progress is off.
  try_print_stderr_text("warning: cannot write " + path + ": " + io::error_text(error) + "\n");
}

}  // namespace tavrik::chessbase
