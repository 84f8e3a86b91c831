// Runs the make-book build on its own, for bench/book.sh when the tavrik binary is not
// at hand:  bench_book_driver INPUT OUTPUT THREADS [MIN_ELO MIN_BASE_SECONDS]
#include <cstdio>
#include <cstdlib>

#include "book/make_book_command.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT THREADS [MIN_ELO MIN_BASE_SECONDS]\n", argv[0]);
    return 2;
  }
  tavrik::MakeBookOptions o;
  o.input = argv[1];
  o.output = argv[2];
  o.threads = std::strtoull(argv[3], nullptr, 10);
  if (argc >= 6) {
    o.min_elo = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    o.min_base_seconds = static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 10));
  }
  return tavrik::run_make_book(o);
}
