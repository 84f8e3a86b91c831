#include "process_exit.h"

#include <unistd.h>

#include <cstdio>

namespace tavrik {

void exit_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void fail(int status, std::string_view message) {
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  exit_process(status);
}

}  // namespace tavrik
