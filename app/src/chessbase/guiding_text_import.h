// The guiding texts of one ChessBase import: each text record becomes one file per written
// language version under the text folder (djot from rich text, or the HTML fixed up to link
// into the asset folder) and one pseudo-game row labelled "text:...". Names stay unique
// within the run and against the database the import will be appended to.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "chessbase/asset_folder_warning.h"
#include "chessbase/source.h"
#include "chessbase/texts/text_context.h"
#include "game/issue.h"
#include "game/record_source.h"

namespace tavrik::chessbase {

class GuidingTextImport {
 public:
  // `asset_warning` is told when a picture finds no asset folder to go to.
  GuidingTextImport(const texts::TextContext& context, AssetFolderWarning& asset_warning)
      : context_(context), asset_warning_(asset_warning), used_names_(context.taken_text_names) {}

  // Fills `record` for record i, a text with header `header`. Without a text folder it
  // only counts the text (RecordKind::text_not_stored). A record that cannot be read is
  // passed over without a word (RecordKind::blank). Otherwise
  // the text's files are written (a rich text that cannot be converted as its plain
  // paragraphs, with a "text-format" issue) and the record holds its pseudo-game row.
  void fill(SourceRecord& record, const ChessbaseSource& source, uint64_t i,
            const CbGameHeader& header);

  // After the last record: when texts named the missing companion folder, one "text-assets"
  // issue and one warning line (JSON with `progress`).
  void report_missing_companion(std::vector<Issue>& issues, bool progress) const;

  uint64_t missing_companion_texts() const { return missing_; }

 private:
  const texts::TextContext& context_;
  AssetFolderWarning& asset_warning_;
  std::set<std::string> used_names_;
  uint64_t missing_ = 0;
};

}  // namespace tavrik::chessbase
