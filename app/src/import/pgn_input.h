// The byte sources of a PGN import: standard input, a file, or the first file of a ZIP
// archive, each counted as it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "io/byte_source.h"

namespace tavrik {

// Opens the PGN input: standard input without a path, a ZIP archive's first file member
// for a path ending in ".zip" (any case), the file itself otherwise. A failure is an input
// error with the message of its kind ("Cannot open ...", "Cannot read zip ...", "Cannot
// read zip member ..." for a member the library cannot open, "Empty zip ...").
Result<std::unique_ptr<ByteSource>> open_pgn_input(const std::optional<std::string>& path);

// Adds the size of every read to `*counter` (touched only by the reading thread).
class CountingSource final : public ByteSource {
 public:
  CountingSource(ByteSource& inner, uint64_t* counter) : inner_(inner), counter_(counter) {}
  ReadResult read(char* buf, size_t n) override {
    ReadResult r = inner_.read(buf, n);
    *counter_ += r.size;
    return r;
  }

 private:
  ByteSource& inner_;
  uint64_t* counter_;
};

// True when `path` lower-cased ends with ".zip".
bool is_zip_path(const std::string& path);

}  // namespace tavrik
