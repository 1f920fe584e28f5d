#include "engine/math/rect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/test_util.h"

namespace engine {
namespace {

struct ContainsCase {
  Vector2 point;
  bool inside;
};

TEST(RectTest, ContainsIncludesMinEdgesAndExcludesMaxEdges) {
  const Rect rect(1, 2, 3, 4);
  const ContainsCase cases[] = {
      {{1, 2}, true},
      {{2, 3}, true},
      {{std::nextafter(4.0f, 0.0f), std::nextafter(6.0f, 0.0f)}, true},
      {{4, 3}, false},
      {{2, 6}, false},
      {{4, 6}, false},
      {{std::nextafter(1.0f, 0.0f), 3}, false},
      {{2, std::nextafter(2.0f, 0.0f)}, false},
  };
  for (const ContainsCase& c : cases) {
    EXPECT_EQ(rect.Contains(c.point), c.inside) << ::testing::PrintToString(c.point);
  }
}

TEST(RectTest, OverlapsNeedsSharedArea) {
  const Rect rect(0, 0, 2, 2);
  EXPECT_TRUE(rect.Overlaps(Rect(1, 1, 2, 2)));
  EXPECT_TRUE(rect.Overlaps(Rect(0.5f, 0.5f, 0.5f, 0.5f)));
  EXPECT_TRUE(Rect(0.5f, 0.5f, 0.5f, 0.5f).Overlaps(rect));
  EXPECT_FALSE(rect.Overlaps(Rect(2, 0, 1, 2)));
  EXPECT_FALSE(rect.Overlaps(Rect(-1, 0, 1, 2)));
  EXPECT_FALSE(rect.Overlaps(Rect(0, 2, 2, 1)));
  EXPECT_FALSE(rect.Overlaps(Rect(0, -1, 2, 1)));
  EXPECT_FALSE(rect.Overlaps(Rect(3, 3, 1, 1)));
}

TEST(RectTest, MinMaxRectAndDerivedValues) {
  const Rect rect = Rect::MinMaxRect(1, 2, 4, 6);
  EXPECT_EQ(rect.width, 3.0f);
  EXPECT_EQ(rect.height, 4.0f);
  EXPECT_EQ(rect.xMin(), 1.0f);
  EXPECT_EQ(rect.yMin(), 2.0f);
  EXPECT_EQ(rect.xMax(), 4.0f);
  EXPECT_EQ(rect.yMax(), 6.0f);
  EXPECT_EQ(rect.center(), Vector2(2.5f, 4));
  EXPECT_EQ(rect.position(), Vector2(1, 2));
  EXPECT_EQ(rect.size(), Vector2(3, 4));
  EXPECT_EQ(Rect(Vector2(1, 2), Vector2(3, 4)).yMax(), 6.0f);
}

}  // namespace
}  // namespace engine
