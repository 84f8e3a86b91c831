/*
 * Finds the index inside a zip archive and reads its leading bytes without unpacking the rest. The
 * first member that has the right ending, in either ASCII case, and can be opened decides the
 * result.
 */
#include "chessbase/twocbv_header.h"

#include <zip.h>

#include <memory>
#include <string_view>

#include "chessbase/entry_name.h"

namespace tavrik {

namespace {

// Discarding closes the archive without writing anything back, which suits one opened read-only.
struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct MemberCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool ends_with_2cbh_lower(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::string_view(name).ends_with(".2cbh");
}

}  // namespace

std::optional<TwoCbIndexHeader> read_2cbv_index_header(const std::string& path) {
  int error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (!archive) return std::nullopt;
  const zip_int64_t members = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < members; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) continue;
    if (!ends_with_2cbh_lower(decode_entry_name(raw))) continue;
    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive.get(), index, 0));
    if (!member) continue;
    TwoCbIndexHeader header{};
    size_t got = 0;
    // zip_fread may return fewer bytes than asked for, so reading goes on until the header is
    // full, the member ends or an error comes.
    while (got < header.size()) {
      const zip_int64_t n = zip_fread(member.get(), header.data() + got, header.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < header.size()) return std::nullopt;
    return header;
  }
  return std::nullopt;
}

// Lowest byte first: 2, 1, 0, 0 gives 258.
uint32_t two_cb_record_count(const TwoCbIndexHeader& h) {
  return uint32_t{h[16]} | uint32_t{h[17]} << 8 | uint32_t{h[18]} << 16 | uint32_t{h[19]} << 24;
}

}  // namespace tavrik
