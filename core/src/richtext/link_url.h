// Links in the program's own scheme, "kesvi:{word}?{pairs}", which the host application
// resolves (to a player, a tournament, another text, a search).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "richtext/text_tournament.h"

namespace tavrik::richtext {

using LinkPairs = std::vector<std::pair<std::string, std::string>>;

// "kesvi:{word}?k=v&k=v" over the pairs with a value; each value byte other than ASCII
// letters, digits and * , - . / _ ~ written as %XX.
std::string build_link_url(std::string_view word, const LinkPairs& pairs);

// ("ev", title), ("site", place), ("year", year); absent values empty.
LinkPairs tournament_query(const TextTournament& tournament);

}  // namespace tavrik::richtext
