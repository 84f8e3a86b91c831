/*
 * Turns one guiding text record into text files and a pseudo-game row, and reports at the end when
 * texts pointed at an absent companion folder. A call to fill collects the tournament tags,
 * settles one file name, then converts and writes the versions language by language. HTML versions
 * get their links fixed; the others become djot, with plain paragraphs as the fallback. The used
 * names and the count of affected texts carry over between calls, so report_missing_companion
 * belongs after the last fill.
 */
#include "chessbase/guiding_text_import.h"

#include <optional>
#include <utility>
#include <vector>

#include "chessbase/classic/guiding_text.h"
#include "chessbase/guiding_text_files.h"
#include "chessbase/texts/slugify.h"
#include "output/line_output.h"
#include "richtext/djot.h"
#include "richtext/rich_text.h"
#include "text/json_line.h"
#include "text/white_space.h"

namespace tavrik::chessbase {

namespace {

constexpr const char* kMissingCompanionMessage =
    "companion html folder not found next to the database; text images and styles were not imported";

// The first title in that language wins; without one the result is empty rather than a title in
// another language.
std::optional<std::string> title_in(const std::vector<TextTitle>& titles, uint32_t language) {
  for (const TextTitle& t : titles) {
    if (t.language == language) return t.title;
  }
  return std::nullopt;
}

std::string plain_text_djot(std::string_view text) {
  std::vector<richtext::TextBlock> blocks;
  for (std::string& p : plain_text_paragraphs(text)) {
    richtext::InlineList inlines;
    inlines.push_back(richtext::TextInline{richtext::TextInline::Plain{std::move(p)}});
    blocks.push_back(richtext::TextBlock{richtext::TextBlock::Paragraph{{}, std::move(inlines)}});
  }
  return richtext::render_djot(blocks);
}

}  // namespace

void GuidingTextImport::fill(SourceRecord& record, const ChessbaseSource& source, uint64_t i,
                             const CbGameHeader& header) {
  const uint32_t offset = saturated_offset(header.data_offset);
  // Tested before the record is read, so a run without a text folder neither reads the text nor
  // takes a file name.
  if (!context_.text_folder) {
    record.kind = RecordKind::text_not_stored;
    return;
  }
  Result<TextRecord> read = source.text_record(i);
  if (!read) {
    record.kind = RecordKind::blank;
    return;
  }
  const TextRecord& text = *read;
  const std::string title = text.titles.empty() ? std::string() : text.titles.front().title;

  const TournamentInfo tournament = source.names().tournament(header.tournament);
  std::vector<std::pair<std::string, std::string>> tags;
  richtext::TextTournament text_tournament;
  if (tournament.title && !tournament.title->empty()) {
    tags.emplace_back("TextEvent", *tournament.title);
    text_tournament.title = *tournament.title;
  }
  if (tournament.place && !tournament.place->empty()) {
    tags.emplace_back("TextSite", *tournament.place);
    text_tournament.place = *tournament.place;
  }
  // The year sits above the low 9 bits: 1034752 / 512 gives 2021. A value below 512 has year 0 and
  // yields no tag.
  if (tournament.date && *tournament.date >= 512) {
    tags.emplace_back("TextYear", std::to_string(*tournament.date / 512));
    text_tournament.year = *tournament.date / 512;
  }

  // Chosen once, before the loop, so the language versions share a file name and are told apart by
  // their language folder.
  const std::string name =
      unique_text_name(texts::slugify(title), text.html ? "html" : "dj", used_names_);
  texts::AssetContext assets{context_.picture_folder, context_.asset_folder, context_.link_prefix};
  assets.on_folder_error = [this](const std::string& folder, int error) {
    asset_warning_.report(folder, error);
  };
  std::vector<std::string> parts;
  bool refers_to_missing = false;
  for (const TextVersion& version : text.versions) {
    // A blank version leaves no file and no label part. If all are blank, the record still becomes
    // a text row, with an empty part list.
    if (trim_white_space(version.text).empty()) continue;
    if (text.html && html_body_blank(version.text)) continue;
    const std::string code = text_language_code(version.language);
    std::string content;
    if (text.html) {
      HtmlText fixed = fix_html_links(version.text, context_.companion_name,
                                      context_.missing_companion, context_.link_prefix);
      // Or-ed so that a later version without such a link cannot clear what an earlier one found.
      refers_to_missing = refers_to_missing || fixed.refers_to_missing;
      content = std::move(fixed.text);
    } else if (Result<std::string> djot = richtext::rich_text_to_djot(version.rich, version.styles,
                                                                      text_tournament, assets)) {
      content = std::move(*djot);
    } else {
      Issue issue;
      issue.issue_class = "text-format";
      issue.action = "plain-text";
      issue.message = djot.status().message();
      issue.desc = title;
      issue.offset = offset;
      record.issues.push_back(std::move(issue));
      content = plain_text_djot(version.text);
    }
    write_text_file(*context_.text_folder + "/" + code, name, content);
    parts.push_back(text_label_part(code, title_in(text.titles, version.language)));
  }
  // Counted once per record: a text with three versions that all point at the folder adds 1, not
  // 3.
  if (refers_to_missing) ++missing_;

  record.kind = RecordKind::text;
  record.row = text_pseudo_row(title, text_label(name, parts), std::move(tags));
}

void GuidingTextImport::report_missing_companion(std::vector<Issue>& issues, bool progress) const {
  if (missing_ == 0) return;
  Issue issue;
  issue.issue_class = "text-assets";
  issue.action = "keep-reference";
  issue.message = kMissingCompanionMessage;
  // The issue holds a 32-bit count, so it stops at 4294967295; the printed warning carries the
  // full number.
  issue.detail = static_cast<uint32_t>(missing_ > 0xFFFFFFFFu ? 0xFFFFFFFFu : missing_);
  issues.push_back(std::move(issue));
  if (progress) {
    try_print_stderr_text(JsonLine()
                              .add("type", "warning")
                              .add("code", "text_assets_missing")
                              .add("texts", missing_)
                              .line());
  } else {
    try_print_stderr_text(std::string("warning: ") + kMissingCompanionMessage + " (" +
                          std::to_string(missing_) + " texts)\n");
  }
}

}  // namespace tavrik::chessbase
