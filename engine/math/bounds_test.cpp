#include "engine/math/bounds.h"

#include <gtest/gtest.h>

#include "engine/math/test_util.h"

namespace engine {
namespace {

// Box from (0, 0, 0) to (2, 4, 6).
class BoundsTest : public ::testing::Test {
 protected:
  Bounds box{Vector3(1, 2, 3), Vector3(2, 4, 6)};
};

TEST_F(BoundsTest, ConstructorTakesSize) {
  EXPECT_EQ(box.extents, Vector3(1, 2, 3));
  EXPECT_EQ(box.size(), Vector3(2, 4, 6));
  EXPECT_EQ(box.min(), Vector3::zero);
  EXPECT_EQ(box.max(), Vector3(2, 4, 6));
}

TEST_F(BoundsTest, ContainsIncludesFaces) {
  EXPECT_TRUE(box.Contains(Vector3(1, 1, 1)));
  EXPECT_TRUE(box.Contains(Vector3::zero));
  EXPECT_TRUE(box.Contains(Vector3(2, 4, 6)));
  EXPECT_FALSE(box.Contains(Vector3(2.01f, 1, 1)));
  EXPECT_FALSE(box.Contains(Vector3(1, 1, -0.01f)));
}

TEST_F(BoundsTest, EncapsulateGrowsOnlyAsNeeded) {
  box.Encapsulate(Vector3(1, 1, 1));
  EXPECT_EQ(box.min(), Vector3::zero);
  EXPECT_EQ(box.max(), Vector3(2, 4, 6));
  box.Encapsulate(Vector3(-2, 5, 1));
  EXPECT_EQ(box.min(), Vector3(-2, 0, 0));
  EXPECT_EQ(box.max(), Vector3(2, 5, 6));
  box.Encapsulate(Bounds(Vector3(0, 0, 10), Vector3(2, 2, 2)));
  EXPECT_EQ(box.min(), Vector3(-2, -1, 0));
  EXPECT_EQ(box.max(), Vector3(2, 5, 11));
}

TEST_F(BoundsTest, ExpandGrowsSize) {
  box.Expand(2);
  EXPECT_EQ(box.size(), Vector3(4, 6, 8));
  box.Expand(Vector3(0, 2, 0));
  EXPECT_EQ(box.size(), Vector3(4, 8, 8));
  EXPECT_EQ(box.center, Vector3(1, 2, 3));
}

TEST_F(BoundsTest, IntersectsIncludesTouchingFaces) {
  EXPECT_TRUE(box.Intersects(Bounds(Vector3(2, 2, 3), Vector3(2, 2, 2))));
  EXPECT_TRUE(box.Intersects(Bounds(Vector3(3, 2, 3), Vector3(2, 2, 2))));
  EXPECT_TRUE(box.Intersects(Bounds(Vector3(-1, 2, 3), Vector3(2, 2, 2))));
  EXPECT_TRUE(box.Intersects(Bounds(Vector3(1, 2, 7), Vector3(2, 2, 2))));
  EXPECT_TRUE(box.Intersects(Bounds(Vector3(1, 2, 3), Vector3(0.5f, 0.5f, 0.5f))));
  EXPECT_FALSE(box.Intersects(Bounds(Vector3(3.5f, 2, 3), Vector3(2, 2, 2))));
  EXPECT_FALSE(box.Intersects(Bounds(Vector3(1, 2, -2), Vector3(2, 2, 2))));
}

TEST_F(BoundsTest, ClosestPointAndSqrDistance) {
  EXPECT_EQ(box.ClosestPoint(Vector3(1, 1, 1)), Vector3(1, 1, 1));
  EXPECT_EQ(box.SqrDistance(Vector3(1, 1, 1)), 0.0f);
  EXPECT_EQ(box.ClosestPoint(Vector3(5, -1, 3)), Vector3(2, 0, 3));
  EXPECT_EQ(box.SqrDistance(Vector3(5, -1, 3)), 10.0f);
}

struct RayCase {
  const char* name;
  Ray ray;
  bool hit;
  float distance;
};

TEST_F(BoundsTest, IntersectRayUsesSlabs) {
  const RayCase cases[] = {
      {"front face", Ray(Vector3(1, 2, -5), Vector3::forward), true, 5},
      {"from above", Ray(Vector3(1, 10, 3), Vector3::down), true, 6},
      {"diagonal", Ray(Vector3(-1, -1, -1), Vector3::one), true, 1.7320508f},
      {"inside", Ray(Vector3(1, 1, 1), Vector3::right), true, 0},
      {"pointing away", Ray(Vector3(1, 2, -5), Vector3::back), false, 0},
      {"beside", Ray(Vector3(3, 2, -5), Vector3::forward), false, 0},
      {"grazing face", Ray(Vector3(2, 2, -5), Vector3::forward), true, 5},
      {"misses corner", Ray(Vector3(-1, 5, 3), Vector3(1, 0.1f, 0)), false, 0},
  };
  for (const RayCase& c : cases) {
    float distance = -1;
    EXPECT_EQ(box.IntersectRay(c.ray, &distance), c.hit) << c.name;
    if (c.hit) {
      EXPECT_NEAR(distance, c.distance, 1e-5f) << c.name;
    }
  }
  EXPECT_TRUE(box.IntersectRay(Ray(Vector3(1, 2, -5), Vector3::forward)));
}

}  // namespace
}  // namespace engine
