#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

// Version texts compared as one integer: every maximal run of decimal digits, in order, weighted
// 10^4 for the first run, 10^2 for the second and 1 for each later one, summed. "1.2.9" gives
// 10209, "1.3" 10300, "1.2.9.1" 10210; a text without digits gives 0. A run or a sum beyond 32
// bits saturates at the largest 32-bit value, so an absurd version still compares as large.
std::vector<std::string> VersionDigitRuns(const std::string& version);
std::int32_t VersionNumber(const std::string& version);

}  // namespace Game
