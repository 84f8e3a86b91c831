/*
 * Turns values from the unpacking and the index check into JSON for the host, with a plain
 * sentence added for the refusal.
 */
#include "chessbase/chessbase_host_lines.h"

#include "text/json_line.h"

namespace tavrik {

std::string decompress_progress_line(const archive::UnpackProgress& progress) {
  // text() leaves the line feed to the caller, whereas line() in the refusal below brings its own
  // and so parts the JSON from the sentence.
  return JsonLine()
      .add("type", "decompress")
      .add("bytes_read", progress.bytes_read)
      .add("bytes_total", progress.bytes_total)
      .text();
}

Status unsupported_revision_status(const chessbase::UnsupportedRevision& refused) {
  // The sentence needs the numbers as strings; the JSON takes them as they are.
  const std::string revision = std::to_string(refused.revision);
  const std::string record_size = std::to_string(refused.record_size);
  return Status::usage_error(JsonLine()
                                 .add("type", "fatal")
                                 .add("code", "unsupported_version")
                                 .add("format", "2cbh")
                                 .add("revision", refused.revision)
                                 .add("record_size", refused.record_size)
                                 .line() +
                             "Unsupported .2cbh index revision " + revision + " (" + record_size +
                             "-byte records); this importer reads revisions " +
                             chessbase::supported_2cbh_revisions());
}

}  // namespace tavrik
