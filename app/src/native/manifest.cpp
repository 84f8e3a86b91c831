/*
 * Builds the JSON manifest of an output folder and, separately, derives a title from an input
 * path. write_manifest first gathers what can fail without touching the folder, the random bytes
 * and the clock reading, and only then creates the file, so a failure there leaves an existing
 * database.meta as it was. The text itself comes from helpers that do no I/O and depend only on
 * their arguments.
 */
#include "native/manifest.h"

#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/file.h"
#include "native/database_files.h"
#include "text/json_line.h"
#include "text/utf8.h"

namespace tavrik {

namespace {

Status manifest_failure(std::string_view what, int error) {
  return Status::internal_error(std::string(what) + ": " + std::strerror(error));
}

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
// continues from `got`. On any other result the device read starts again at the first byte.
Status random_bytes(uint8_t (&bytes)[16]) {
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (got == sizeof bytes) return Status::ok();
  // No getrandom: the device.
  io::SysResult<io::Fd> in = io::open_read("/dev/urandom");
  if (!in.ok()) return manifest_failure("Failed to draw random bytes for the manifest id", in.error);
  const io::SysResult<size_t> read = io::read_all(in.value.get(), bytes);
  // A short read sets no errno, so EIO supplies the reason in the message.
  if (!read.ok() || read.value < sizeof bytes) {
    return manifest_failure("Failed to draw random bytes for the manifest id", read.ok() ? EIO : read.error);
  }
  return Status::ok();
}

}  // namespace

std::string uuid_v4_text(const uint8_t (&raw)[16]) {
  uint8_t b[16];
  std::memcpy(b, raw, 16);
  // Version 4 goes in the high half of byte 6 and the variant in the top two bits of byte 8: 0xFF
  // becomes 0x4F and 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 15];
  }
  return text;
}

std::string utc_millis_text(int64_t seconds, int64_t nanoseconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm utc;
  gmtime_r(&t, &utc);
  char buffer[64];
  // tm_year counts from 1900 and tm_mon from 0. The integer division cuts: 1999999 ns gives .001.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(nanoseconds / 1000000));
  return buffer;
}

std::string manifest_text(std::string_view id, std::string_view date,
                          const std::optional<std::string>& title, bool assets) {
  std::string text = "{\n  \"version\": 1,\n  \"format\": \"native\",\n  \"dbFile\": \"database.db\",\n";
  text += "  \"id\": ";
  append_json_string(text, id);
  text += ",\n  \"date\": ";
  append_json_string(text, date);
  // Each optional member brings its own leading comma, so no combination leaves a trailing one.
  if (title) {
    text += ",\n  \"title\": ";
    append_json_string(text, *title);
  }
  if (assets) text += ",\n  \"assetsDir\": \"assets\"";
  text += "\n}\n";
  return text;
}

Status write_manifest(const std::string& output_dir, bool assets, const std::optional<std::string>& title) {
  uint8_t bytes[16];
  if (Status drawn = random_bytes(bytes); !drawn.is_ok()) return drawn;
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return manifest_failure("Failed to read the system clock", errno);
  if (now.tv_sec < 0) return Status::internal_error("Failed to read the system clock: the clock stands before 1970");
  const std::string text = manifest_text(uuid_v4_text(bytes), utc_millis_text(now.tv_sec, now.tv_nsec),
                                         title, assets);

  const std::string path = manifest_path(output_dir);
  io::SysResult<io::Fd> out = io::create_file(path);
  if (!out.ok()) return manifest_failure("Failed to write database.meta", out.error);
  if (const int error = io::write_all(out.value.get(), text)) return manifest_failure("Failed to write database.meta", error);
  // Closed explicitly because some file systems report a failed write only at close, and a
  // destructor could not return it.
  if (const int error = out.value.close()) return manifest_failure("Failed to write database.meta", error);
  return Status::ok();
}

std::optional<std::string> file_stem_title(std::string_view path) {
  // The last component, ignoring trailing separators and "." components.
  std::string_view name;
  size_t end = path.size();
  // Walks back one component at a time: "in/my.pgn/./" skips "." and ends with "my.pgn". For "/"
  // the part is empty, which ends the loop with no name.
  while (end > 0) {
    while (end > 0 && path[end - 1] == '/') --end;
    size_t begin = end;
    while (begin > 0 && path[begin - 1] != '/') --begin;
    const std::string_view part = path.substr(begin, end - begin);
    if (part != ".") {
      name = part;
      break;
    }
    end = begin;
  }
  if (name.empty() || name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  // "a.b.pgn" becomes "a.b", while ".pgn" stays whole.
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  return utf8_lossy(name);
}

}  // namespace tavrik
