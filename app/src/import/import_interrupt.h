// Ending an import on SIGINT or SIGTERM at a batch boundary instead of in the middle of one:
// the reader stops, the batches still waiting for the writer are dropped, the writer stores
// the one it holds and the database is closed as at a normal end; no manifest is written,
// and the run ends with status 128 + the signal's number (130, 143). A second signal ends
// the process at once with the first one's status and message, through the ending the
// command layer hands in (which removes the temporary folder of an archive).
//
// Only the reading thread takes the two signals, so its blocking read of an input that
// stays silent (standard input) is cut short: block_import_interrupts blocks them before
// the database and the writer start their threads (which inherit the block), and the
// reader calls take_import_interrupts once those threads are running.
#pragma once

#include "base/status.h"
#include "native/writer_thread.h"
#include "io/byte_source.h"

namespace tavrik {

// How a second signal ends the process: with `status` and `message`, from inside a signal
// handler (so with system calls only).
using SecondInterruptExit = void (*)(int status, const char* message) noexcept;

// On the main thread, before anything of the import starts: installs the handlers and
// blocks both signals in this thread (and so in every thread started from it). A second
// signal calls `second` with the first one's status and message.
void block_import_interrupts(SecondInterruptExit second);

// Unblocks both signals in the calling thread, the reader's.
void take_import_interrupts();

// The signal that asked the import to stop, or 0.
int import_interrupt();

// Drops the batches still queued, lets the writer finish the one it holds and close the
// database; returns the writer's failure, or else interrupted_status.
Status end_interrupted_import(WriterHandle writer, int signal);

// The status an interrupted import ends with: 128 + `signal` and "Import interrupted by
// SIGINT" (or SIGTERM).
Status interrupted_status(int signal);

// A byte source that reports the end of its input once an interrupt has come.
class InterruptibleSource final : public ByteSource {
 public:
  explicit InterruptibleSource(ByteSource& inner) : inner_(inner) {}
  ReadResult read(char* buf, size_t n) override;

 private:
  ByteSource& inner_;
};

}  // namespace tavrik
