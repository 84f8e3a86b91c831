// Map from Polyglot position key to ECO code, built from an openings JSON file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tavrik {

using EcoIndex = std::unordered_map<uint64_t, std::string>;

}  // namespace tavrik
