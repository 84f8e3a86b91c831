// The names of a SCID database (.sn4 or .sn5), each list indexed by name id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrik {

struct ScidNameBase {
  std::vector<std::string> players, events, sites, rounds;

  // The list of a name kind as the files number them: 0 players, 1 events, 2 sites, 3 rounds.
  std::vector<std::string>& list(unsigned kind) {
    switch (kind) {
      case 0: return players;
      case 1: return events;
      case 2: return sites;
      default: return rounds;
    }
  }
};

}  // namespace tavrik
