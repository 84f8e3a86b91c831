// The guiding texts of one ChessBase import: each text record becomes one file per written
// language version under the text folder (djot from rich text, or the HTML fixed up to link
// into the asset folder) and one pseudo-game row labelled "text:...". Names stay unique
// within the run and against the database the import will be appended to.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "archive/text_context.h"
#include "chessbase/convert/cb_import_state.h"
#include "chessbase/source.h"

namespace tavrik::chessbase {

class GuidingTextImport {
 public:
  explicit GuidingTextImport(const archive::TextContext& context)
      : context_(context), used_names_(context.taken_text_names) {}

  // Record i, a text with header `header`. Without a text folder it only counts the text
  // (games + 1). A record that cannot be read is passed over without a word. Otherwise its
  // files are written, a rich text that cannot be converted is written as plain paragraphs
  // with a "text-format" issue, and its row joins the batch (games + 1). When the row would
  // need an id past the largest it is left out and the state's ids_exhausted set.
  void import(CbImportState& state, const ChessbaseSource& source, uint64_t i,
              const CbGameHeader& header);

  // After the last record: when texts named the missing companion folder, one "text-assets"
  // issue and one warning line (JSON with `progress`).
  void report_missing_companion(CbImportState& state, bool progress) const;

  uint64_t missing_companion_texts() const { return missing_; }

 private:
  const archive::TextContext& context_;
  std::set<std::string> used_names_;
  uint64_t missing_ = 0;
};

}  // namespace tavrik::chessbase
