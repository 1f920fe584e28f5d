/*
 * Checks rectangle layout in world space, mostly under a canvas that is scaled to a simulated
 * screen. MakeCanvas builds the canvas with its scaler, MakeChild hangs a rectangle below it, and
 * the expected corners are in pixels while sizes and offsets are in canvas units. The remaining
 * tests cover prefab content, copies and the replacement of a plain Transform by a RectTransform.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "engine/content/prefab_format.h"
#include "engine/core/component_factory.h"
#include "engine/core/scene_object.h"
#include "engine/device/device_values.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/ui_components.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class RectTransformTest : public ::testing::Test {
 protected:
  // The prefab and by-name tests ask for components by type name, so the UI types are registered
  // with the world's factory before any test body runs.
  RectTransformTest() { RegisterUiComponents(world->Service<ComponentFactory>()); }

  // Changes only the device values. A canvas made earlier is expected to follow after the next
  // world.Step(), so tests set the screen before MakeCanvas or step afterwards.
  void SetScreen(int width, int height) {
    auto& device = world->Service<DeviceValues>();
    device.screenWidth = width;
    device.screenHeight = height;
  }

  // A screen-space canvas scaled with the screen against the reference resolution.
  Ref<SceneObject> MakeCanvas(Vector2 reference, float match) {
    Ref<SceneObject> canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    Ref<CanvasScaler> scaler = canvas->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(reference);
    scaler->SetMatchWidthOrHeight(match);
    return canvas;
  }

  // The child keeps the default anchors, pivot and 100 x 100 size delta unless the test changes
  // them.
  Ref<RectTransform> MakeChild(SceneObject& parent) {
    Ref<SceneObject> child = SceneObject::Create("Child");
    Ref<RectTransform> rect = child->AddComponent<RectTransform>();
    rect->SetParent(&parent.GetTransform(), false);
    return rect;
  }

  ::testing::TestWorld world;
};

void ExpectNear(Vector3 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_F(RectTransformTest, ScalerBlendsWidthAndHeightRatiosOnALogScale) {
  struct Case {
    int width, height;
    Vector2 reference;
    float match, factor;
  };
  const Case cases[] = {
      {1080, 1920, {720, 1280}, 0.0f, 1.5f},     {1080, 1800, {720, 1280}, 0.0f, 1.5f},
      {1080, 1800, {720, 1280}, 1.0f, 1.40625f}, {1080, 1800, {720, 1280}, 0.5f, 1.452369f},
      {2160, 1080, {1080, 1920}, 1.0f, 0.5625f},
  };
  for (const Case& c : cases) {
    SetScreen(c.width, c.height);
    Ref<SceneObject> canvas = MakeCanvas(c.reference, c.match);
    EXPECT_NEAR(canvas->GetComponent<Canvas>()->ScaleFactor(), c.factor, 1e-4f) << c.match;
    Ref<RectTransform> rect = canvas->GetComponent<RectTransform>();
    // The canvas measures itself in its own units, so size times factor must give back the pixels:
    // 1080 / 1.5 = 720 units wide.
    EXPECT_NEAR(rect->SizeDelta().x * c.factor, static_cast<float>(c.width), 1e-2f);
    EXPECT_NEAR(rect->SizeDelta().y * c.factor, static_cast<float>(c.height), 1e-2f);
    ExpectNear(rect->GetWorldCorners()[2],
               {static_cast<float>(c.width), static_cast<float>(c.height)});
  }
}

// The canvas is 720 x 1280 units. The centred case has its middle at pixel (540, 960) and covers
// 150 x 75 pixels, hence x from 465 to 615. The stretched case spans the whole canvas less 20
// units, so 700 x 1260 units with a margin of 10 units, or 15 pixels, on each side. The right
// pivot lies 10 units in from the right edge, at 710 units or pixel 1065, and the rectangle
// extends 200 units to its left, to 765.
TEST_F(RectTransformTest, CornersAndSizesFollowAnchorsUnderAScaledCanvas) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vector2 rectSize, bottomLeft, topRight;
  };
  // 1080 x 1920 against 720 x 1280: every canvas unit is 1.5 pixels.
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 50},
       {100, 50},
       {465, 922.5f},
       {615, 997.5f}},
      {"bottom-left corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {20, 30},
       {100, 100},
       {100, 100},
       {30, 45},
       {180, 195}},
      {"stretched with a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -20},
       {700, 1260},
       {15, 15},
       {1065, 1905}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}, {720, 100}, {0, 1770}, {1080, 1920}},
      {"right pivot",
       {1, 0.5f},
       {1, 0.5f},
       {1, 0.5f},
       {-10, 0},
       {200, 40},
       {200, 40},
       {765, 930},
       {1065, 990}},
  };
  SetScreen(1080, 1920);
  Ref<SceneObject> canvas = MakeCanvas({720, 1280}, 0.0f);
  for (const Case& c : cases) {
    // A new child for each case, so no anchors or offsets carry over from the one before.
    Ref<RectTransform> rect = MakeChild(*canvas);
    rect->SetAnchorMin(c.anchorMin);
    rect->SetAnchorMax(c.anchorMax);
    rect->SetPivot(c.pivot);
    rect->SetAnchoredPosition(c.anchoredPosition);
    rect->SetSizeDelta(c.sizeDelta);
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(rect->GetRect().width, c.rectSize.x, 1e-3f);
    EXPECT_NEAR(rect->GetRect().height, c.rectSize.y, 1e-3f);
    const auto corners = rect->GetWorldCorners();
    ExpectNear(corners[0], c.bottomLeft);
    ExpectNear(corners[1], {c.bottomLeft.x, c.topRight.y});
    ExpectNear(corners[2], c.topRight);
    ExpectNear(corners[3], {c.topRight.x, c.bottomLeft.y});
  }
}

TEST_F(RectTransformTest, OffsetsMoveOneEdgeAndKeepTheOther) {
  // The screen is not set here, so the expected corners rely on the test world starting at 1080 x
  // 1920, where one canvas unit is one pixel.
  Ref<SceneObject> canvas = MakeCanvas({1080, 1920}, 0.0f);
  Ref<RectTransform> rect = MakeChild(*canvas);
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  // From the default offsets of -50 and 50, this makes the size delta (40, 30) and the anchored
  // position (30, 35). The next call turns them into (-40, -60) and (-10, -10), which leaves the
  // lower-left offset at (10, 20).
  rect->SetOffsetMin({10, 20});
  rect->SetOffsetMax({-30, -40});
  EXPECT_EQ(rect->OffsetMin(), Vector2(10, 20));
  EXPECT_EQ(rect->OffsetMax(), Vector2(-30, -40));
  ExpectNear(rect->GetWorldCorners()[0], {10, 20});
  ExpectNear(rect->GetWorldCorners()[2], {1050, 1880});
}

TEST_F(RectTransformTest, ResizingTheCanvasLaysOutItsChildren) {
  SetScreen(1080, 1920);
  Ref<SceneObject> canvas = MakeCanvas({1080, 1920}, 0.0f);
  Ref<RectTransform> rect = MakeChild(*canvas);
  rect->SetAnchorMin({1, 1});
  rect->SetAnchorMax({1, 1});
  // The child is not touched after this; only the step may bring it to its new place.
  SetScreen(2160, 3840);
  world.Step();
  // The rectangle is centred on the canvas's top-right corner and reaches 50 units past it. The
  // factor is now 2160 / 1080 = 2, so that is 100 pixels.
  ExpectNear(rect->GetWorldCorners()[2], {2160 + 100, 3840 + 100});
}

TEST_F(RectTransformTest, PrefabContentAndCopiesKeepTheRectTransform) {
  const Json json = Json::parse(R"({
    "name": "Panel",
    "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 300]}}],
    "children": [{"name": "Bar", "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 50]}}]}]
  })");
  auto built = PrefabFormat::ReadLive(json);
  ASSERT_TRUE(built) << built.error().message;
  Ref<SceneObject> copy = SceneObject::Instantiate(**built);
  // The built object and its copy must lay out alike, which shows that the copy's rectangle
  // follows its own parent.
  for (const SceneObject* panel : {built->Get(), copy.Get()}) {
    const auto* bar = dynamic_cast<const RectTransform*>(&panel->GetTransform().GetChild(0));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRect().width, 400);
    // The panel has no parent, so its size is its size delta, 400 x 300 around the origin, with
    // the top edge at y = 150. The bar spans that edge and hangs 50 down from it, so its top-left
    // is (-200, 150) and its bottom-right (200, 100).
    ExpectNear(bar->GetWorldCorners()[1], {-200, 150});
    ExpectNear(bar->GetWorldCorners()[3], {200, 100});
  }
  EXPECT_EQ(PrefabFormat::Write(*copy)["children"][0]["components"][0]["type"], "RectTransform");
}

// An object has one transform. Adding a RectTransform replaces the plain one, keeps its scale and
// children, and leaves references to the old one null.
TEST_F(RectTransformTest, ARectTransformTakesOverTheTransformsPlaceAndChildren) {
  Ref<SceneObject> parent = SceneObject::Create("Parent");
  Ref<SceneObject> child = SceneObject::Create("Child");
  child->GetTransform().SetParent(&parent->GetTransform());
  parent->GetTransform().SetLocalScale({2, 2, 2});
  Ref<Transform> old = MakeRef(&parent->GetTransform());
  Ref<RectTransform> rect = parent->AddComponent<RectTransform>();
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(&parent->GetTransform(), rect.Get());
  EXPECT_EQ(rect->LocalScale(), Vector3(2, 2, 2));
  EXPECT_EQ(child->GetTransform().GetParent().Get(), rect.Get());
  // The exchange goes one way: a plain Transform cannot be added over a RectTransform.
  EXPECT_EQ(parent->AddComponent("Transform"), nullptr);
  // A size other than the default, so the check at the end would notice if adding the component
  // again had made a new one or reset it.
  rect->SetSizeDelta({7, 8});
  EXPECT_EQ(parent->AddComponent<RectTransform>(), rect);
  EXPECT_EQ(parent->AddComponent("RectTransform"), Ref<Component>(rect));
  EXPECT_EQ(rect->SizeDelta(), Vector2(7, 8));
}

}  // namespace
}  // namespace engine
