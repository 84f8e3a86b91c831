// database.meta: the small JSON file that marks an output folder as a native database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tavrik {

// Writes "{output_dir}/database.meta" (created or emptied, mode 0666 before umask) with a
// fresh UUID v4 and the current UTC time; `title` and "assetsDir" only when given. A link
// planted there is not written through. A failure is an internal error ("Failed to write
// database.meta: ...").
[[nodiscard]] Status write_manifest(const std::string& output_dir, bool assets, const std::optional<std::string>& title);

// The manifest text for given parts (for tests and write_manifest).
std::string manifest_text(std::string_view id, std::string_view date,
                          const std::optional<std::string>& title, bool assets);

// A version-4 UUID text from 16 random bytes.
std::string uuid_v4_text(const uint8_t (&bytes)[16]);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC, milliseconds cut, from a time since 1970.
std::string utc_millis_text(int64_t seconds, int64_t nanoseconds);

// The title of an input path: its file stem (the last component's name up to its last dot,
// unless the only dot is the first character), invalid UTF-8 replaced by U+FFFD; none when
// the path has no final file name.
std::optional<std::string> file_stem_title(std::string_view path);

}  // namespace tavrik
