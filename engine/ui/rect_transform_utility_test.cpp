// Screen points onto rectangles, with and without a camera.
#include "engine/ui/rect_transform_utility.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/device/device_values.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class RectTransformUtilityTest : public ::testing::Test {
 protected:
  // The 200 x 100 screen gives the aspect of 2 and the centre at (100, 50) on which the expected
  // values below depend.
  RectTransformUtilityTest() {
    auto& device = world->Service<DeviceValues>();
    device.screenWidth = 200;
    device.screenHeight = 100;
  }

  // Makes a rectangle without a parent, so Layout leaves its local position alone and the given
  // position holds.
  Ref<RectTransform> MakeRect(Vector3 position, Quaternion rotation, Vector3 scale) {
    auto rect = SceneObject::Create("rect")->AddComponent<RectTransform>();
    rect->SetPosition(position);
    rect->SetRotation(rotation);
    rect->SetLocalScale(scale);
    return rect;
  }

  testing::TestWorld world;
};

TEST_F(RectTransformUtilityTest, WithoutACameraScreenPointsLandOnAnOverlayCanvas) {
  auto canvas = SceneObject::Create("Canvas");
  auto rect = canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();  // fitted to the screen: its pivot at (100, 50)
  // Local coordinates count from the pivot at the screen's centre: (130 - 100, 60 - 50) = (30,
  // 10).
  const auto local =
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {130, 60}, nullptr);
  ASSERT_TRUE(local);
  EXPECT_NEAR(local->x, 30.0f, 1e-4f);
  EXPECT_NEAR(local->y, 10.0f, 1e-4f);
}

// Pixel (150, 75) lies halfway from the centre to the right and top edges. At distance 10 the view
// reaches 20 to the side and 10 up, so the ray meets that plane at (10, 5, 10). A scale of (2, 4)
// divides this to (5, 1.25). The rectangle turned by 180 degrees about y sits at x = 4 and has its
// x axis reversed, which gives -(10 - 4) = -6.
TEST_F(RectTransformUtilityTest, ThroughACameraPointsMeetTheRectanglesPlaneInFront) {
  auto camera = SceneObject::Create("camera")->AddComponent<Camera>();
  camera->SetFieldOfView(90.0f);  // aspect 2: at distance 10 the view is 40 wide, 20 high
  struct Case {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    bool meets;
    Vector2 local;
  } cases[] = {
      {{0, 0, 10}, Quaternion::identity, {1, 1, 1}, true, {10, 5}},
      {{0, 0, 10}, Quaternion::identity, {2, 4, 1}, true, {5, 1.25f}},
      {{4, 0, 10}, Quaternion::Euler(0, 180, 0), {1, 1, 1}, true, {-6, 5}},  // seen from behind
      {{0, 0, -10}, Quaternion::identity, {1, 1, 1}, false, {}},             // behind the camera
      {{0, 0, 10}, Quaternion::Euler(0, 90, 0), {1, 1, 1}, false, {}},       // edge on
  };
  for (const Case& c : cases) {
    auto rect = MakeRect(c.position, c.rotation, c.scale);
    const auto local =
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {150, 75}, camera.Get());
    // An assertion rather than an expectation, since a wrong outcome here leaves no point worth
    // comparing.
    ASSERT_EQ(local.has_value(), c.meets) << c.position.z;
    if (local) {
      EXPECT_NEAR(local->x, c.local.x, 1e-3f);
      EXPECT_NEAR(local->y, c.local.y, 1e-3f);
    }
    // Removes the rectangle at once, so the cases do not pile up in the world.
    world->DestroyImmediate(rect->GetSceneObject());
  }
}

}  // namespace
}  // namespace engine
