// Merging the --tag labels into every game of a batch.
#pragma once

#include <string>
#include <vector>

#include "game/records.h"

namespace tavrik {

// Appends each of `extra`, in order, to every row's labels unless the row already holds an
// equal text (values appended just before count); a row without labels gets a list.
void merge_extra_tags(std::vector<GameRow>& rows, const std::vector<std::string>& extra);

}  // namespace tavrik
