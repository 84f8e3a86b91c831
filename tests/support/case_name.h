// Names for the cases of parameterised suites: readable, and the same in every build
// (gtest's default for a struct parameter prints its bytes, pointers included).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrik::test {

// label as a gtest case name: ASCII letters and digits kept, every other run of bytes one
// '_', none at either end ("games without an Event tag" -> "games_without_an_Event_tag").
std::string case_name(std::string_view label);

// For labels that may repeat once punctuation is gone (command lines such as "--skip -1" and
// "--skip=-1"): the case's index first, "12_skip_1"; the index alone when nothing is left.
std::string case_name(size_t index, std::string_view label);

// The words joined by spaces, for case_name.
std::string joined(const std::vector<std::string>& words);

}  // namespace tavrik::test
