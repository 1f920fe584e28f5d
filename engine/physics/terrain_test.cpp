// Height maps: windows of samples, interpolation, and rays onto the surface.
#include "engine/physics/terrain.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// 5 x 5 samples over 40 x 40 (10 between samples), 100 high, rising along x: sample column x
// is at height x / 4 of the full height.
std::shared_ptr<TerrainData> Ramp() {
  auto data = std::make_shared<TerrainData>();
  data->SetHeightmapResolution(5);
  data->SetSize({40, 100, 40});
  std::vector<std::vector<float>> rows(5, std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f});
  data->SetHeights(0, 0, rows);
  return data;
}

TEST(TerrainData, WindowsAreReadAndWrittenInsideTheMap) {
  auto data = Ramp();
  data->SetHeights(3, 3, {{2.0f, -1.0f, 0.5f}});  // clamped; the third is off the map
  EXPECT_FLOAT_EQ(data->GetHeight(3, 3), 100.0f);
  EXPECT_FLOAT_EQ(data->GetHeight(4, 3), 0.0f);
  EXPECT_FLOAT_EQ(data->GetHeight(9, -2), data->GetHeight(4, 0));

  const auto window = data->GetHeights(1, 2, 2, 3);
  ASSERT_EQ(window.size(), 3u);
  ASSERT_EQ(window[0].size(), 2u);
  EXPECT_FLOAT_EQ(window[0][0], 0.25f);
  EXPECT_FLOAT_EQ(window[2][1], 0.5f);  // sample (2, 4)

  const auto corner = data->GetHeights(3, 3, 5, 5);  // cut to the 2 x 2 samples left
  ASSERT_EQ(corner.size(), 2u);
  ASSERT_EQ(corner[0].size(), 2u);
  EXPECT_FLOAT_EQ(corner[0][0], 1.0f);
  EXPECT_FLOAT_EQ(corner[0][1], 0.0f);
  EXPECT_FLOAT_EQ(corner[1][1], 1.0f);
}

TEST(TerrainData, InterpolatedHeightsAreBilinear) {
  auto data = Ramp();
  EXPECT_FLOAT_EQ(data->GetInterpolatedHeight(0.0f, 0.3f), 0.0f);
  EXPECT_FLOAT_EQ(data->GetInterpolatedHeight(0.5f, 0.7f), 50.0f);
  EXPECT_FLOAT_EQ(data->GetInterpolatedHeight(0.3f, 0.0f), 30.0f);
  EXPECT_FLOAT_EQ(data->GetInterpolatedHeight(2.0f, 0.5f), 100.0f);
}

TEST(TerrainCollider, RaysMeetTheSurfaceFromAbove) {
  testing::TestWorld world;
  auto terrain = SceneObject::Create("terrain");
  terrain->GetTransform().SetPosition({100, 0, 0});
  terrain->AddComponent<TerrainCollider>()->SetTerrainData(Ramp());

  struct Case {
    Ray ray;
    bool hits;
    Vector3 point;
  } cases[] = {
      {Ray({115, 500, 5}, {0, -1, 0}), true, {115, 37.5f, 5}},
      {Ray({125, 10, 35}, {0, -1, 0}), false, {}},  // starts below the surface
      {Ray({90, 50, 20}, {1, 0, 0}), true, {120, 50, 20}},
      {Ray({160, 50, 20}, {-1, 0, 0}), false, {}},  // meets the ramp's underside
      {Ray({80, 500, 20}, {0, -1, 0}), false, {}},  // beside the map
  };
  for (const Case& c : cases) {
    const auto hit = Physics::Raycast(c.ray);
    ASSERT_EQ(hit.has_value(), c.hits) << c.ray.origin.x << ", " << c.ray.origin.y;
    if (!hit) continue;
    EXPECT_NEAR(hit->point.x, c.point.x, 1e-3f);
    EXPECT_NEAR(hit->point.y, c.point.y, 1e-3f);
    EXPECT_NEAR(hit->point.z, c.point.z, 1e-3f);
    EXPECT_GT(hit->normal.y, 0.0f);
    EXPECT_LT(hit->normal.x, 0.0f);  // the ramp rises along x
  }
}

}  // namespace
}  // namespace engine
