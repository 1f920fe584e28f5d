/*
 * Checks which screen sizes and safe areas are read and which are refused, and where the edges of
 * the screen lie.
 */
#include "app/device_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick {
namespace {

TEST(DeviceOptions, ReadsScreenSizesAndSafeAreas) {
  auto screen = ParseScreenSize("1080x1920");
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 1080);
  EXPECT_EQ(screen->height, 1920);
  auto safe = ParseSafeArea("0,80,1080,1760");
  ASSERT_TRUE(safe);
  EXPECT_EQ((std::vector<float>{safe->x, safe->y, safe->width, safe->height}),
            (std::vector<float>{0, 80, 1080, 1760}));

  // Among these, 16385 is one above the largest side, and the capital 'X' is not the separator.
  for (const char* bad : {"", "1080", "1080x", "x1920", "1080x1920x1", "0x1920", "1080x-1",
                          "1080X1920", " 1080x1920", "1080x16385", "+1080x1920"}) {
    EXPECT_FALSE(ParseScreenSize(bad)) << bad;
  }
  for (const char* bad :
       {"", "0,80,1080", "0,80,1080,1760,1", "-1,0,10,10", "0,0,0,10", "0,0,10,0", "a,0,1,1"}) {
    EXPECT_FALSE(ParseSafeArea(bad)) << bad;
  }
}

TEST(DeviceOptions, ASafeAreaMustLieOnTheScreen) {
  const ScreenSize screen{1080, 1920};
  EXPECT_TRUE(CheckSafeAreaOnScreen({0, 80, 1080, 1760}, screen));
  EXPECT_TRUE(CheckSafeAreaOnScreen({0, 0, 1080, 1920}, screen));
  // Moving the full-width area by one pixel puts its right edge at 1081, past 1080.
  EXPECT_FALSE(CheckSafeAreaOnScreen({1, 0, 1080, 1920}, screen));
  // The size alone would fit, but 200 + 1760 = 1960 lies above the height of 1920.
  EXPECT_FALSE(CheckSafeAreaOnScreen({0, 200, 1080, 1760}, screen));
}

}  // namespace
}  // namespace tarnwick
