/*
 * Reads the file table of an archive, then walks its members in table order and writes out the
 * wanted ones. Members lie back to back after the table, so a running offset built from the stored
 * sizes locates each of them, and skipped members must advance it too. For a wanted member,
 * CbvUnpacker seeks to that offset and reads, decodes and writes block after block, reusing its
 * buffers across members. The table is read and its records are checked before the temporary
 * folder is touched; from then on a guard removes the folder on each early return.
 */
#include "archive/cbv_unpack.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "archive/block_codecs.h"
#include "archive/cbv_table.h"
#include "archive/companion_entry.h"
#include "archive/temp_folder.h"
#include "archive/unpack_messages.h"
#include "io/file.h"
#include "text/ascii_case.h"

namespace tavrik::archive {

namespace {

// Positions in kCbvPartKinds also index `extracted`, where 0 and 1 (cbh and cbg) are the two parts
// that must be present.
constexpr size_t kPartCount = std::size(kCbvPartKinds);
// Only the first two header bytes are used: the body size, low byte first.
constexpr size_t kBlockHeaderSize = 4;

struct CbvEntry {
  std::string name;
  uint64_t size = 0;  // stored size; a negative short-layout value stays wrapped
};

// The text after the last '.' (the whole name without one), lower-cased.
std::string entry_kind(const std::string& name) {
  const size_t dot = name.rfind('.');
  return ascii_lower(dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1));
}

// The name of the first .cbh entry without its extension, in its original case. Unlike entry_kind
// it insists on a dot, so an entry called just "cbh" gives no name.
std::optional<std::string> database_name(const std::vector<CbvEntry>& entries) {
  for (const CbvEntry& e : entries) {
    const size_t dot = e.name.rfind('.');
    if (dot != std::string::npos && ascii_lower(std::string_view(e.name).substr(dot + 1)) == "cbh") {
      return e.name.substr(0, dot);
    }
  }
  return std::nullopt;
}

// Holds what the extractions of one archive share: the descriptor, the progress and the decoding
// buffers. It borrows the request and the descriptor, so both must outlive it.
class CbvUnpacker {
 public:
  CbvUnpacker(const UnpackRequest& request, int fd) : req_(request), fd_(fd), gate_(request.progress) {}

  Status damaged(const std::string& what) const {
    return Status::input_error("CBV: damaged archive " + req_.archive_path + ": " + what);
  }

  // Must come before the first report, which passes this total along.
  void set_total(uint64_t total) { total_ = total; }
  void report(uint64_t done) { gate_.update(done, total_); }

  // Extracts the entry whose data starts at `offset`; `before` is the stored size of the
  // entries before it, for progress.
  Status extract(const CbvEntry& entry, uint64_t offset, uint64_t before, const std::string& path) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return Status::input_error("CBV: seek error: " + io::error_text(errno));
    }
    io::SysResult<io::Fd> out = io::create_file(path);
    if (!out.ok()) return Status::input_error("Cannot create " + path + ": " + io::error_text(out.error));
    // One read per block: its body together with the header of the block after it.
    const auto overrun = [&] { return damaged("a block of " + entry.name + " overruns its member"); };
    // `remaining` still counts the block whose header is in `head`. A member of two blocks with
    // bodies of 100 and 50 bytes is 158 bytes long and is read as 4, 104 and 50 bytes.
    uint64_t remaining = entry.size;
    std::array<uint8_t, kBlockHeaderSize> head;
    if (remaining > 0) {
      if (remaining < head.size()) return overrun();
      if (Status s = read_exact(head, entry); !s) return s;
    }
    while (remaining > 0) {
      if (Status s = req_.stop_status(); !s) return s;
      const size_t body_size = head[0] | size_t{head[1]} << 8;
      // Checked before the subtraction below, which would otherwise wrap around and keep the loop
      // running.
      if (head.size() + body_size > remaining) return overrun();
      remaining -= head.size() + body_size;
      const size_t next_head = remaining == 0 ? 0 : head.size();
      if (next_head > 0 && remaining < head.size()) return overrun();
      block_.resize(body_size + next_head);
      if (Status s = read_exact(block_, entry); !s) return s;
      std::span<const uint8_t> output;
      if (Status s = decode_block(entry, {block_.data(), body_size}, output); !s) return s;
      if (const int err = io::write_all(out.value.get(), output)) {
        return Status::input_error(write_error_message(path, err));
      }
      // Saved now because the next pass overwrites block_. The output may be a view into block_ as
      // well, so it has to be written before that.
      std::copy_n(block_.begin() + static_cast<ptrdiff_t>(body_size), next_head, head.begin());
      report(before + (entry.size - remaining));
    }
    // Closed explicitly because the system may report a failed write only at this point.
    if (const int err = out.value.close()) return Status::input_error(write_error_message(path, err));
    return Status::ok();
  }

 private:
  // Fills `out` completely or fails: read_all can also return fewer bytes than asked without an
  // error, which is reported as the archive ending early.
  Status read_exact(std::span<uint8_t> out, const CbvEntry& entry) {
    const io::SysResult<size_t> r = io::read_all(fd_, out);
    if (!r.ok()) return damaged("cannot read " + entry.name + ": " + io::error_text(r.error));
    if (r.value < out.size()) return damaged("the archive ends inside " + entry.name);
    return Status::ok();
  }

  // The first body byte tells which stages were applied: bit 1 (value 2) the prefix code, bit 0
  // (value 1) the LZ scheme. With 3 both are undone, prefix code first; with 0 the data is passed
  // on as stored. `output` is a view into block_, stage1_ or stage2_ and holds only until the next
  // block is read.
  Status decode_block(const CbvEntry& entry, std::span<const uint8_t> body, std::span<const uint8_t>& output) {
    if (body.empty()) {
      output = {};
      return Status::ok();
    }
    const uint8_t flags = body[0];
    std::span<const uint8_t> data = body.subspan(1);
    if (flags & 2) {
      if (!huffman_) huffman_ = std::make_unique<HuffmanTable>();
      decode_huffman_block(data, stage1_, *huffman_);
      data = stage1_;
    }
    if (flags & 1) {
      // Needed because expand_lz_block appends: the previous block's output would be written
      // again.
      stage2_.clear();
      if (!expand_lz_block(data, stage2_)) return damaged("a compressed block of " + entry.name + " is broken");
      data = stage2_;
    }
    output = data;
    return Status::ok();
  }

  const UnpackRequest& req_;
  int fd_;
  ProgressGate gate_;
  uint64_t total_ = 0;
  std::vector<uint8_t> block_, stage1_, stage2_;
  std::unique_ptr<HuffmanTable> huffman_;  // made at the first coded block, off the stack
};

}  // namespace

Result<CompanionNames> unpack_cbv(const UnpackRequest& req) {
  const std::string& path = req.archive_path;
  io::SysResult<io::Fd> file = io::open_read(path);
  if (!file.ok()) return Status::input_error("Cannot open CBV archive " + path + ": " + io::error_text(file.error));
  const int fd = file.value.get();
  const CbvTable table = read_cbv_table(fd);
  switch (table.status) {
    case CbvTableStatus::kOk: break;
    case CbvTableStatus::kTooSmall: return Status::input_error("CBV: file too small");
    case CbvTableStatus::kTruncated: return Status::input_error("CBV: file truncated (cannot read file table)");
    case CbvTableStatus::kReadError:
      return Status::input_error("CBV: damaged archive " + path + ": cannot read the file table: " +
                                 io::error_text(table.error));
  }
  const io::SysResult<uint64_t> archive_size = io::length(fd);
  if (!archive_size.ok()) return Status::input_error("Cannot open CBV archive " + path + ": " + io::error_text(archive_size.error));

  std::vector<CbvEntry> entries;
  entries.reserve(table.header.entry_count);
  for (size_t i = 0; i < table.header.entry_count; ++i) {
    CbvTableRecord record = cbv_table_record(table, i);
    if (!record.stored_size) {
      return Status::input_error("CBV: damaged archive " + path + ": file-table records of " +
                                 std::to_string(table.header.record_size) + " bytes are too short");
    }
    entries.push_back({std::move(record.name), *record.stored_size});
  }
  const std::optional<std::string> db_name = database_name(entries);

  if (Status s = prepare_temp_folder(req.temp_folder); !s) return s;
  // Made only once the folder is ready, and before the first return that must take it away again.
  TempFolderGuard guard(req.temp_folder);
  if (req.asset_folder) {
    if (const int error = io::make_folders(*req.asset_folder)) {
      return Status::input_error("Cannot create assets directory " + *req.asset_folder + ": " +
                                 io::error_text(error));
    }
  }
  if (entries.empty()) return Status::input_error("CBV archive must contain .cbh and .cbg files");

  CbvUnpacker unpacker(req, fd);
  uint64_t total = 0;
  // Skipped members count too, since progress is measured by the position in the archive.
  for (const CbvEntry& e : entries) total += e.size;
  unpacker.set_total(total);
  const uint64_t data_start = kCbvHeaderSize + table.header.table_size();
  uint64_t offset = data_start;
  std::array<bool, kPartCount> extracted{};
  size_t parts_out = 0;
  CompanionNames names;
  bool bmp_made = false;
  for (size_t k = 0; k < entries.size(); ++k) {
    const CbvEntry& e = entries[k];
    // A negative size would move the later members backwards; a member past the end is cut.
    if (static_cast<int64_t>(e.size) < 0) {
      return unpacker.damaged("member " + std::to_string(k) + " (" + e.name + ") has a negative stored size");
    }
    // Comparing with the space left avoids a sum that could overflow. In an archive of 1000 bytes,
    // a member of 200 at offset 900 fails because 200 > 100.
    if (offset > archive_size.value || e.size > archive_size.value - offset) {
      return unpacker.damaged("member " + std::to_string(k) + " (" + e.name + ") extends past the end of the archive");
    }
    const std::string kind = entry_kind(e.name);
    const auto part = std::find(std::begin(kCbvPartKinds), std::end(kCbvPartKinds), kind);
    const size_t part_index = static_cast<size_t>(part - std::begin(kCbvPartKinds));
    std::optional<std::string> target;
    // The first member of each kind wins; a repeated one is not written over it. The target uses
    // `kind`, which equals one of the fixed part names here, so the member's own name never shapes
    // the path.
    if (part_index < kPartCount && !extracted[part_index]) {
      extracted[part_index] = true;
      ++parts_out;
      target = req.temp_folder + "/" + kind;
    } else if (auto picture = split_companion_entry(e.name, ".bmp")) {
      if (req.asset_folder) {
        // Tried once, at the first picture. A failure is not reported here but shows when extract
        // cannot create the file.
        if (!bmp_made) {
          (void)io::make_folders(req.temp_folder + "/bmp");
          bmp_made = true;
        }
        target = req.temp_folder + "/bmp/" + picture->file;
      }
    } else if (auto companion = split_companion_entry(e.name, ".html")) {
      // The name is recorded even without an asset folder, when the file itself is not extracted;
      // the first companion folder seen counts.
      if (!names.companion_name) names.companion_name = companion->folder;
      if (req.asset_folder) target = *req.asset_folder + "/" + companion->file;
    }
    if (target) {
      if (Status s = unpacker.extract(e, offset, offset - data_start, *target); !s) return s;
    }
    offset += e.size;
    unpacker.report(offset - data_start);
    // Without an asset folder only the parts are written, so nothing after the last of them is
    // needed. With one, pictures and companion files may still follow.
    if (!req.asset_folder && parts_out == kPartCount) break;
  }
  if (!extracted[0] || !extracted[1]) return Status::input_error("CBV archive must contain .cbh and .cbg files");
  // For a database "Base.cbh" this gives "Base.html".
  if (!names.companion_name && db_name) names.missing_companion = *db_name + ".html";
  // Has to stay behind the last failing return, or a failure would leave the folder behind.
  guard.keep();
  return names;
}

}  // namespace tavrik::archive
