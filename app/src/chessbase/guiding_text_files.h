// How a guiding text becomes files under the native database's text folder and a
// pseudo-game row that marks it: its file name, language folders, label, the link fix-ups
// of HTML versions, and the row itself.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records.h"

namespace tavrik::chessbase {

// "en", "de", "fr", "es", "it", "nl", "pt" for 0..6; "lang-{n}" otherwise.
std::string text_language_code(uint32_t language);

// "{slug}.{extension}", or "{slug}-{n}.{extension}" for the first n = 2, 3, ... not in
// `used`; the name chosen is added to `used`.
std::string unique_text_name(const std::string& slug, std::string_view extension,
                             std::set<std::string>& used);

// A version's part of the label: the code, and "={title}" when the text has a title in
// that language, "%" written "%25" and then "," written "%2C".
std::string text_label_part(const std::string& code, const std::optional<std::string>& title);

// "text:{file name}[{parts joined with ,}]"
std::string text_label(const std::string& file_name, const std::vector<std::string>& parts);

// Whether an HTML document has "<body ...>" and "</body" with only white space between.
bool html_body_blank(std::string_view html);

// An HTML version made to link into the asset folder. Backslashes inside the search-mask
// arguments of CBLink( calls become "/"; with a companion folder `c`, every "c\" and "c/"
// becomes `link_prefix` and every other backslash "/". Without one, `refers_to_missing`
// tells whether the text names `missing_companion` (an empty name is always named).
struct HtmlText {
  std::string text;
  bool refers_to_missing = false;
};
HtmlText fix_html_links(std::string text, const std::optional<std::string>& companion_name,
                        const std::optional<std::string>& missing_companion,
                        const std::string& link_prefix);

// The row marking a guiding text (its id left to the import loop): white = the title, tags
// = the label, headers = the text tags when any, no moves, no result, the material of the
// starting position.
GameRow text_pseudo_row(const std::string& title, std::string label,
                        std::vector<std::pair<std::string, std::string>> headers);

// Creates `folder` with its parents and writes `content` to folder/name, replacing a file
// there. A failure prints "warning: cannot write {path}: {error}" on standard error (the
// folder's path when it cannot be made); the run goes on.
void write_text_file(const std::string& folder, const std::string& name, std::string_view content);

// Prints "warning: cannot write {path}: {error}" (the errno's text) on standard error.
void warn_cannot_write(const std::string& path, int error);

}  // namespace tavrik::chessbase
