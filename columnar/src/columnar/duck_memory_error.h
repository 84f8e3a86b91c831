// Telling DuckDB's failures for want of memory from the others: only the user can mend them,
// by a larger memory limit. DuckDB keeps the values of a table's last row group in memory
// from their commit until they are written at a checkpoint, which reads that row group
// whole again, so a row group's values must fit in the limit at once.
#pragma once

#include <string_view>

namespace tavrik {

// Whether DuckDB's error text says its memory limit could not hold a block, also when a
// commit or a checkpoint failure wraps that message.
bool is_duckdb_out_of_memory(std::string_view text);

}  // namespace tavrik
