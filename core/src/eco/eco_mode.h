// What an import does with the games' ECO codes (--eco-mode): the command line reads it, the
// writer's ECO assignment (app/src/native/eco_assignment.h) follows it.
#pragma once

#include <array>
#include <string_view>

namespace tavrik {

enum class EcoMode { kKeep, kFill, kReplace, kSkip };

// The --eco-mode words, in EcoMode order.
inline constexpr std::array<std::string_view, 4> kEcoModeWords = {"keep", "fill", "replace",
                                                                  "skip"};

}  // namespace tavrik
