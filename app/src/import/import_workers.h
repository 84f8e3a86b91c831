// How many threads decode an import's records: the logical processors, at most 8 (the
// sequencer, the reader and the writer need theirs). TAVRIK_IMPORT_WORKERS, meant for the
// tests that compare one worker with several, sets the number (1 to 64).
#pragma once

#include <cstddef>

namespace tavrik {

size_t import_workers();

}  // namespace tavrik
