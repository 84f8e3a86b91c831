// Runs the SCID import on one base, as the program does for a .si4 / .si5 input, and
// prints its summary (games/s among it) on standard error.
//
//   bench_scid_import BASE.si4 [OUTPUT_DIR]
#include <cstdio>
#include <string>

#include "import/scid_import.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BASE.si4|BASE.si5 [OUTPUT_DIR]\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1];
  tavrik::ImportConfig config;
  if (argc > 2) config.output_dir = argv[2];
  if (const tavrik::Status imported = tavrik::run_scid_import(input, input.ends_with(".si4"), config);
      !imported.is_ok()) {
    std::fprintf(stderr, "%s\n", imported.message().c_str());
    return imported.exit_status();
  }
  return 0;
}
