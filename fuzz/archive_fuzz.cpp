// libFuzzer target for the archive readers: the two .cbv block codecs, the .cbv file-table
// reader and a whole .cbv unpacking. The first byte picks the reader, the rest is the input.
//
//   fuzz/run.sh 60 archive_fuzz
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "archive/block_codecs.h"
#include "archive/cbv_table.h"
#include "archive/cbv_unpack.h"

using namespace tavrik::archive;

namespace {

// One scratch folder per fuzzing process, holding the input file and the unpacked parts.
const std::string& scratch() {
  static const std::string path = [] {
    std::string pattern = "/tmp/tavrik-archive-fuzz-XXXXXX";
    return std::string(::mkdtemp(pattern.data()));
  }();
  return path;
}

std::string write_input(std::span<const uint8_t> bytes) {
  const std::string path = scratch() + "/in.cbv";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HuffmanTable table;  // scratch, as the unpacker keeps one
  if (size < 1) return 0;
  const std::span<const uint8_t> in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: {
      std::vector<uint8_t> out;
      decode_huffman_block(in, out, table);
      break;
    }
    case 1: {
      std::vector<uint8_t> out{1, 2, 3};
      (void)expand_lz_block(in, out);
      break;
    }
    case 2: {
      // Stage 1 then stage 2, as a block with both flags.
      std::vector<uint8_t> stage1, out;
      decode_huffman_block(in, stage1, table);
      (void)expand_lz_block(stage1, out);
      break;
    }
    case 3: {
      const std::string path = write_input(in);
      FILE* f = std::fopen(path.c_str(), "rb");
      const CbvTable table = read_cbv_table(::fileno(f));
      if (table.status == CbvTableStatus::kOk) {
        for (size_t i = 0; i < table.header.entry_count; ++i) (void)cbv_table_record(table, i);
      }
      std::fclose(f);
      break;
    }
    case 4: {
      UnpackRequest req;
      req.archive_path = write_input(in);
      req.temp_folder = scratch() + "/tmp";
      req.asset_folder = scratch() + "/assets";
      (void)unpack_cbv(req);
      std::error_code ec;
      std::filesystem::remove_all(scratch() + "/tmp", ec);
      std::filesystem::remove_all(scratch() + "/assets", ec);
      break;
    }
  }
  return 0;
}
