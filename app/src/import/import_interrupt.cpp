#include "import/import_interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <string>


namespace tavrik {

namespace {

std::atomic<int> g_interrupt{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set before the handlers are installed, read only by them.
SecondInterruptExit g_second_exit = nullptr;

const char* interrupted_message(int signal) {
  return signal == SIGINT ? "Import interrupted by SIGINT" : "Import interrupted by SIGTERM";
}

// The first signal asks for a stop; a second one ends the process at once, as the first
// would have, but without waiting for the import to get there.
extern "C" void on_interrupt(int signal) {
  int first = 0;
  if (g_interrupt.compare_exchange_strong(first, signal, std::memory_order_relaxed)) return;
  if (g_second_exit != nullptr) g_second_exit(128 + first, interrupted_message(first));
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void block_import_interrupts(SecondInterruptExit second) {
  g_second_exit = second;
  const sigset_t set = interrupt_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read that waits for more input returns, and the reader sees the stop.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void take_import_interrupts() {
  const sigset_t set = interrupt_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int import_interrupt() { return g_interrupt.load(std::memory_order_relaxed); }

Status end_interrupted_import(WriterHandle writer, int signal) {
  writer.sender.drop_waiting();
  // The setup it returns is dropped here, closing the database.
  if (Status joined = join_writer(std::move(writer)).status(); !joined.is_ok()) return joined;
  return interrupted_status(signal);
}

Status interrupted_status(int signal) {
  return Status::interrupted(signal, interrupted_message(signal));
}

ReadResult InterruptibleSource::read(char* buf, size_t n) {
  if (import_interrupt() != 0) return {};
  ReadResult r = inner_.read(buf, n);
  if (r.error && r.error->code == EINTR && import_interrupt() != 0) return {};
  return r;
}

}  // namespace tavrik
