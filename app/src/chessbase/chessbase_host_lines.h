// The lines a ChessBase import tells the host and the user that the format readers only
// give as values: the unpacking's progress and the refusal of a 2CB index revision.
#pragma once

#include <string>

#include "archive/unpack_request.h"
#include "base/status.h"
#include "chessbase/twocb/index_file.h"

namespace tavrik {

// {"type":"decompress","bytes_read":{done},"bytes_total":{total}}, without a line feed.
std::string decompress_progress_line(const archive::UnpackProgress& progress);

// The usage error (status 2) refusing the revision: the JSON "fatal" line, a line feed, then
// "Unsupported .2cbh index revision {r} ({s}-byte records); this importer reads revisions ...".
Status unsupported_revision_status(const chessbase::UnsupportedRevision& refused);

}  // namespace tavrik
