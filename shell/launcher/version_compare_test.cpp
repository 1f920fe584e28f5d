/*
 * Pins the version arithmetic with worked values, at the edge of the 32-bit range too.
 */
#include "shell/launcher/version_compare.h"

#include <gtest/gtest.h>

#include <limits>

namespace Game {
namespace {

TEST(VersionNumber, DigitRunsAreWeightedTenThousandHundredThenOne) {
  const struct {
    const char* version;
    std::int32_t number;
  } cases[] = {
      {"1.2.9", 10209},    {"1.2.10", 10210}, {"1.2.100", 10300}, {"1.2.9.1", 10210},
      {"1.3", 10300},      {"1.3.0", 10300},  {"abc", 0},         {"", 0},
      {"v2-beta7", 20700}, {"10", 100000},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionNumber(c.version), c.number) << c.version;
}

TEST(VersionNumber, RunsTooLongForThirtyTwoBitsSaturate) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(VersionNumber("99999999999999999999"), kMax);
  EXPECT_EQ(VersionNumber("1.99999999999999999999"), kMax);
  EXPECT_EQ(VersionNumber("214749.1"), kMax);  // 2147490000 alone is past the limit
  // 2147480000 + 3600 is 47 below the limit, so nothing is clamped.
  EXPECT_EQ(VersionNumber("214748.36"), 2147483600);
  // The extra 48 makes 2147483648, one past the limit.
  EXPECT_EQ(VersionNumber("214748.36.48"), kMax);
  EXPECT_GT(VersionNumber("99999999999"), VersionNumber("9.9.9"));
}

TEST(VersionNumber, TheRunsAreTheMaximalDigitSequencesInOrder) {
  EXPECT_EQ(VersionDigitRuns("1.20.x3"), (std::vector<std::string>{"1", "20", "3"}));
  EXPECT_TRUE(VersionDigitRuns("abc").empty());
}

}  // namespace
}  // namespace Game
