// Turning annotation rows into DuckDB data chunks of table `annotations`. Only rows that
// hold something are stored: a comment, a starting comment or a NAG list (an empty list
// counts).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "base/status.h"
#include "duckdb.h"
#include "game/annotation_parts.h"
#include "game/records.h"

namespace tavrik {

// Fills `chunk` (typed from an appender on `annotations`, already checked) with the kept
// rows (AnnotationRows::holds_something) of `rows` from `next` on and before `end` (indexes
// into the parts' rows as one list), up to duckdb_vector_size() of them; `next` moves past
// the rows taken or skipped. The chunk is reset first and its size set (possibly 0). Its
// texts point into the stores, which must stay unchanged until the chunk is appended. On
// failure an internal error saying why the rows cannot be stored.
Status fill_annotations_chunk(duckdb_data_chunk chunk, const AnnotationParts& rows, size_t& next,
                              size_t end);

}  // namespace tavrik
