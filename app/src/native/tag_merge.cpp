/*
 * Adds extra labels to the rows in place.
 */
#include "native/tag_merge.h"

#include <algorithm>

namespace tavrik {

void merge_extra_tags(std::vector<GameRow>& rows, const std::vector<std::string>& extra) {
  for (GameRow& row : rows) {
    auto& tags = row.tags ? *row.tags : row.tags.emplace();
    for (const std::string& tag : extra) {
      // Row labels [a] with extra [b, a, b] end as [a, b].
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    }
  }
}

}  // namespace tavrik
