// The import action: the ECO book, the import settings, and the choice of reader by the
// input's ending.
#pragma once

#include <optional>
#include <string>

#include "cli/cli.h"
#include "native/import_config.h"

namespace tavrik {

enum class ImportReader { kPgn, kChessbase, kScid4, kScid5, kUnsupported };

// The reader for an input path (none: standard input, read as PGN). The ChessBase and SCID
// endings count in lower case only; ".pgn" and ".zip" in any case.
ImportReader choose_import_reader(const std::optional<std::string>& input);

// The extension named when an input is refused: the lower-cased path after its last '.',
// or the whole lower-cased path without one.
std::string refused_extension(const std::string& input);

ImportConfig import_config_from_cli(const Cli& cli);

}  // namespace tavrik
