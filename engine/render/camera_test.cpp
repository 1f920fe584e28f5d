// Camera projections, viewport and screen points, rays through them, and the main camera.
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/device/device_values.h"
#include "engine/math/quaternion.h"
#include "engine/render/bind_render.h"
#include "engine/render/render_texture.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// Compares each axis separately, so a failure shows which one is off. The default tolerance allows
// for float rounding in rotations and tangents.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Gives each test its own world with a 200 by 100 screen, so a camera with the full rectangle and
// no target texture has an aspect of 2.
class CameraTest : public ::testing::Test {
 protected:
  CameraTest() {
    auto& device = world->Service<DeviceValues>();
    device.screenWidth = 200;
    device.screenHeight = 100;
  }

  // Everything but the projection kind keeps its default, including the near plane at 0.3, which
  // the ray tests rely on.
  Ref<Camera> MakeCamera(const std::string& name, bool orthographic) {
    auto camera = SceneObject::Create(name)->AddComponent<Camera>();
    camera->SetOrthographic(orthographic);
    return camera;
  }

  testing::TestWorld world;
};

// The viewport functions work from the rotation and half extents while the matrices go through
// glm, so comparing them catches a change made to only one side. Both projection kinds run through
// the same checks.
TEST_F(CameraTest, ViewportPointsAndRaysAgreeWithTheProjectionUnderAScaledParent) {
  for (const bool orthographic : {false, true}) {
    auto parent = SceneObject::Create("rig");
    parent->GetTransform().SetPosition({3, 20, -7});
    // An uneven scale would skew the view if it reached the matrices or the point conversions.
    parent->GetTransform().SetLocalScale({2, 0.5f, 3});
    parent->GetTransform().SetRotation(Quaternion::Euler(0, 30, 0));
    auto camera = MakeCamera("camera", orthographic);
    camera->GetTransform().SetParent(&parent->GetTransform(), false);
    camera->GetTransform().SetLocalEulerAngles({50, 10, 0});
    const glm::mat4 viewProjection =
        camera->ProjectionMatrix().ToGlm() * camera->WorldToCameraMatrix().ToGlm();

    // The depths all lie between the default clip planes, and (1, 0) tests a corner of the view.
    for (const Vector3 viewport : {Vector3(0.5f, 0.5f, 10), Vector3(0.1f, 0.8f, 25),
                                   Vector3(1.0f, 0.0f, 4), Vector3(0.7f, 0.3f, 60)}) {
      // This local hides the fixture's world until the end of the loop body.
      const Vector3 world = camera->ViewportToWorldPoint(viewport);
      ExpectNear(camera->WorldToViewportPoint(world), viewport);
      // The matrices land the point on the same spot of the view.
      const glm::vec4 clip = viewProjection * glm::vec4(world.ToGlm(), 1.0f);
      // Dividing by w gives -1 to 1, which is then moved to the viewport's 0 to 1. In perspective
      // w is the distance in front of the camera; in orthographic it is 1.
      EXPECT_NEAR((clip.x / clip.w + 1.0f) * 0.5f, viewport.x, 1e-3f) << orthographic;
      EXPECT_NEAR((clip.y / clip.w + 1.0f) * 0.5f, viewport.y, 1e-3f) << orthographic;
      // The ray through the viewport point starts on the near plane and passes the point.
      const Ray ray = camera->ViewportPointToRay(viewport);
      EXPECT_NEAR(camera->WorldToViewportPoint(ray.origin).z, camera->NearClipPlane(), 1e-3f);
      // The dot product is the distance along the ray only for a direction of unit length.
      const float along = Vector3::Dot(world - ray.origin, ray.direction);
      ExpectNear(ray.GetPoint(along), world, 2e-3f);
      // The screen point of the same spot gives the same ray.
      const Ray screenRay = camera->ScreenPointToRay(camera->WorldToScreenPoint(world));
      ExpectNear(screenRay.origin, ray.origin);
      ExpectNear(screenRay.direction, ray.direction);
    }
    // Outside the inner loop the name means the fixture's world again. The rig goes before the
    // second projection kind is tried.
    world->DestroyImmediate(*parent);
  }
}

TEST_F(CameraTest, ProjectionsFollowTheFieldOfViewOrSizeAndTheAspect) {
  auto perspective = MakeCamera("perspective", false);
  perspective->SetFieldOfView(90.0f);  // aspect 2: at distance 1 the view is 4 wide, 2 high
  // The half extents at distance 1 are 2 and 1, so this point is the top right corner.
  ExpectNear(perspective->WorldToViewportPoint({2, 1, 1}), {1, 1, 1});
  // At distance 2 the half width has doubled to 4, so x = -4 is the left edge.
  ExpectNear(perspective->WorldToViewportPoint({-4, 0, 2}), {0, 0.5f, 2});
  // Expects a length of 1, although the vector handed to the ray is only 0.3 long.
  ExpectNear(perspective->ViewportPointToRay({0.5f, 0.5f, 0}).direction, {0, 0, 1});

  auto orthographic = MakeCamera("orthographic", true);
  orthographic->SetOrthographicSize(5.0f);                  // 20 wide, 10 high at any distance
  orthographic->GetTransform().SetEulerAngles({90, 0, 0});  // looking down
  // Looking down, forward is -y and up is +z: height -30 is 30 in front, x = 10 is the right edge
  // and z = 5 the top edge.
  ExpectNear(orthographic->WorldToViewportPoint({10, -30, 5}), {1, 1, 30});
  const Ray down = orthographic->ViewportPointToRay({0, 0, 0});
  ExpectNear(down.direction, {0, -1, 0});
  // The bottom left corner lies 10 left and 5 down in the view, on the near plane 0.3 below the
  // camera.
  ExpectNear(down.origin, {-10, -0.3f, -5});
}

TEST_F(CameraTest, PixelRectIsThePartOfTheTargetAndScreenPointsAreItsPixels) {
  auto camera = MakeCamera("camera", false);
  // The right edge, 0.5 + 0.75 = 1.25, is cut to 1, which leaves half of the 200 pixels.
  camera->SetRect({0.5f, 0.0f, 0.75f, 0.5f});  // kept within the target
  EXPECT_EQ(camera->PixelRect().x, 100.0f);
  EXPECT_EQ(camera->PixelRect().width, 100.0f);
  EXPECT_EQ(camera->PixelHeight(), 50);
  EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
  // The rectangle starts at pixel 100, so its middle is 100 + 0.5 * 100 = 150 across and 0.5 * 50
  // = 25 up.
  ExpectNear(camera->ViewportToScreenPoint({0.5f, 0.5f, 3}), {150, 25, 3});
  ExpectNear(camera->ScreenToViewportPoint({100, 50, 3}), {0, 1, 3});

  // From here the texture's size replaces the screen's.
  camera->SetTargetTexture(std::make_shared<RenderTexture>(64, 32, 0));
  camera->SetRect({0, 0, 1, 1});
  EXPECT_EQ(camera->PixelWidth(), 64);
  EXPECT_EQ(camera->PixelHeight(), 32);
  ExpectNear(camera->ViewportToScreenPoint({1, 1, 0}), {64, 32, 0});
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::Main(), nullptr);
  // Enabled before the others, so it would be found first if the tag were not checked.
  auto untagged = MakeCamera("untagged", false);
  auto first = MakeCamera("first", false);
  first->GetSceneObject().SetTag(Camera::kMainCameraTag);
  auto second = MakeCamera("second", false);
  second->GetSceneObject().SetTag(Camera::kMainCameraTag);
  EXPECT_EQ(Camera::Main(), first);

  first->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), second);
  first->SetEnabled(true);  // enabled again, so now after the second
  EXPECT_EQ(Camera::Main(), second);
  // The camera itself is still switched on, but its object is inactive, so the search must pass
  // over it.
  second->GetSceneObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), first);
  // What remains is an untagged camera and one on an inactive object, so neither qualifies.
  world->DestroyImmediate(first->GetSceneObject());
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, RenderingClearsTheTargetToTheBackgroundColour) {
  auto camera = MakeCamera("camera", false);
  camera->SetBackgroundColor({1.0f, 0.5f, 0.0f, 1.0f});
  camera->Render();  // to the screen: nothing to keep
  auto target = std::make_shared<RenderTexture>(3, 2, 16);
  camera->SetTargetTexture(target);
  camera->Render();
  // The first and last pixels of the 3 by 2 texture show that the clear covers both ends of the
  // buffer.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{2, 1}}) {
    const Color32 pixel = target->GetPixel(x, y);
    EXPECT_EQ(pixel.r, 255);
    // Half of 255 is 127.5, which is expected to round up.
    EXPECT_EQ(pixel.g, 128);
    EXPECT_EQ(pixel.b, 0);
    EXPECT_EQ(pixel.a, 255);
  }
}

class CameraBindings : public ::testing::LuaTest {
 protected:
  CameraBindings() { Bind(&AddRenderLuaBindings); }

  ::testing::TestWorld world;
};

TEST_F(CameraBindings, LuaFindsTheMainCameraAndCastsItsRays) {
  // A square screen gives an aspect of 1, so with a 90 degree view the middle of the right edge
  // lies 45 degrees off the axis. Its unit direction has x and z both equal to the square root of
  // 0.5.
  world->Service<DeviceValues>().screenWidth = 100;
  world->Service<DeviceValues>().screenHeight = 100;
  auto camera = SceneObject::Create("Main Camera");
  camera->SetTag(Camera::kMainCameraTag);
  camera->AddComponent<Camera>()->SetFieldOfView(90.0f);
  // Names without "local" become globals, which Eval reads afterwards. The ray is cast before the
  // target is set, because screen points would then be pixels of the 4 by 2 texture.
  ASSERT_EQ(Run(R"(
    local E = Shell.Engine
    local cam = E.Camera.main
    local ray = cam:ScreenPointToRay(E.Vector3.New(100, 50, 0))
    dx, dz = ray.direction.x, ray.direction.z
    local rt = E.RenderTexture.GetTemporary(4, 2)
    cam.TargetTexture = rt
    cam.BackgroundColor = E.Color.red
    cam:Render()
    red = rt:GetPixel(3, 1).r
    width = cam.PixelWidth
    E.RenderTexture.ReleaseTemporary(rt)
  )"),
            "");
  EXPECT_NEAR(Eval<double>("dx"), std::sqrt(0.5), 1e-4);
  EXPECT_NEAR(Eval<double>("dz"), std::sqrt(0.5), 1e-4);
  // Lua sees the channel as a fraction, not as a byte of 255.
  EXPECT_EQ(Eval<double>("red"), 1.0);
  EXPECT_EQ(Eval<int>("width"), 4);
}

}  // namespace
}  // namespace engine
