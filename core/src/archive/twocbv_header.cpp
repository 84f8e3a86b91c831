/*
 * Finds the index member of a ZIP-based archive by its name and reads just its first bytes, trying
 * members in order until one can be opened.
 */
#include "archive/twocbv_header.h"

#include "archive/entry_name.h"
#include "archive/zip_archive.h"
#include "text/ascii_case.h"

namespace tavrik::archive {

std::optional<chessbase::IndexHead> read_2cbv_index_header(const std::string& path) {
  Result<ZipArchive> archive = open_2cbv(path);
  if (!archive) return std::nullopt;
  zip_t* z = archive->get();
  const zip_int64_t members = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < members; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // The raw bytes are requested so that decode_entry_name, not libzip, decides on the encoding.
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) continue;
    if (!ascii_lower(decode_entry_name(raw)).ends_with(".2cbh")) continue;
    ZipMember member(zip_fopen_index(z, index, 0));
    if (!member) continue;
    chessbase::IndexHead header{};
    size_t got = 0;
    // One zip_fread may deliver less than asked, so reading goes on until the header is full, the
    // member ends or an error occurs.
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

}  // namespace tavrik::archive
