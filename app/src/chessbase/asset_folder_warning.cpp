/*
 * Reports a failed asset folder once per object, as a JSON line or as plain text, with a flag that
 * silences every later call.
 */
#include "chessbase/asset_folder_warning.h"

#include "chessbase/guiding_text_files.h"
#include "io/file.h"
#include "output/line_output.h"
#include "text/json_line.h"

namespace tavrik::chessbase {

void AssetFolderWarning::report(const std::string& folder, int error) {
  if (given_) return;
  // A copy made from here on carries the flag, so it stays silent too.
  given_ = true;
  if (progress_) {
    try_print_stderr_text(JsonLine()
                              .add("type", "warning")
                              .add("code", "cannot_write")
                              .add("path", folder)
                              .add("error", io::error_text(error))
                              .line());
  } else {
    warn_cannot_write(folder, error);
  }
}

}  // namespace tavrik::chessbase
