// Unpacking a .cbv archive: the nine classic database parts into the temporary folder under
// their bare extensions, pictures into its bmp/ folder, HTML companion files into the asset
// folder. The archive is read in one pass, one block in memory at a time.
#pragma once

#include "archive/unpack_request.h"
#include "base/status.h"

namespace tavrik::archive {

// The part kinds in table-routing order; each is extracted under this name.
inline constexpr const char* kCbvPartKinds[] = {"cbh", "cbg", "cbp", "cbt", "cba", "cbc", "cbj", "cbs", "cbe"};

// Every failure is input_error with its message; the temporary folder is removed again on
// every failure after it was created.
Result<CompanionNames> unpack_cbv(const UnpackRequest& request);

}  // namespace tavrik::archive
