#include "engine/math/ray.h"

#include <gtest/gtest.h>

#include "engine/math/test_util.h"

namespace engine {
namespace {

TEST(RayTest, DirectionIsNormalisedSoPointsAreAtWorldDistance) {
  const Ray ray(Vector3(1, 0, 0), Vector3(0, 0, 5));
  EXPECT_EQ(ray.direction, Vector3::forward);
  EXPECT_EQ(ray.GetPoint(3), Vector3(1, 0, 3));
  EXPECT_TRUE(Near(Ray(Vector3::zero, Vector3(3, 4, 0)).GetPoint(5), Vector3(3, 4, 0)));
}

TEST(RayTest, ZeroDirectionStaysAtOrigin) {
  const Ray ray(Vector3::one, Vector3::zero);
  EXPECT_EQ(ray.direction, Vector3::zero);
  EXPECT_EQ(ray.GetPoint(10), Vector3::one);
}

}  // namespace
}  // namespace engine
