/*
 * Draws a small canvas, encodes it as PNG, decodes it and compares size and pixels, so drawing and
 * both conversions are covered together.
 */
#include "engine/ui/canvas_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/device/device_values.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "testing/test_world.h"

namespace engine {
namespace {

TEST(CanvasPictureTest, APictureRoundTripsThroughThePngDecoder) {
  ::testing::TestWorld world;
  auto& device = world->Service<DeviceValues>();
  // The screen size is set before the canvas is made, so a fit can only see 90 by 160.
  device.screenWidth = 90;
  device.screenHeight = 160;
  Ref<SceneObject> canvas = SceneObject::Create("UICanvas");
  // FitToScreen() does nothing without a RectTransform, so it is added before the canvas.
  canvas->AddComponent<RectTransform>();
  Ref<Canvas> root = canvas->AddComponent<Canvas>();
  Ref<SceneObject> box = SceneObject::Create("Box");
  Ref<RectTransform> rect = box->AddComponent<RectTransform>();
  rect->SetParent(&canvas->GetTransform(), false);
  // Zero anchors and pivot put the box at the canvas origin, covering x 0 to 19 and y 0 to 9.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({0, 0});
  rect->SetPivot({0, 0});
  rect->SetSizeDelta({20, 10});
  box->AddComponent<Image>()->SetColor(Color::red);
  Ref<SceneObject> hidden = SceneObject::Instantiate(*box, &canvas->GetTransform());
  hidden->GetComponent<Image>()->SetColor(Color::green);
  // The disabled copy overlaps the red box, so drawing it by mistake would show up as green at (5,
  // 5).
  hidden->GetComponent<Image>()->SetEnabled(false);

  auto png = DrawCanvas(*root)->EncodeToPng();
  auto decoded = Texture2D::FromPng("picture", png);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->Width(), 90);
  EXPECT_EQ(decoded->Height(), 160);
  auto rgba = [&](int x, int y) {
    const Color32 c = decoded->GetPixel(x, y);
    return std::vector<int>{c.r, c.g, c.b, c.a};
  };
  EXPECT_EQ(rgba(5, 5), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(rgba(25, 5), (std::vector<int>{0, 0, 0, 255}));
}

}  // namespace
}  // namespace engine
