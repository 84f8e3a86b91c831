#include <cstdio>

int main() {
  std::fputs("tavrik: not available in this build yet\n", stderr);
  return 1;
}
