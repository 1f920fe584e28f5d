/*
 * Checks the scene helpers against a small world built afresh for each test, comparing results
 * with values worked out by hand. A test builds objects and components, calls the static helpers
 * on them, and reads the outcome back from the engine objects or the returned value. The base
 * fixture holds the world; one derived fixture fixes the screen size for camera projections and
 * another writes image files into the persistent data folder. Since the helpers act on the current
 * World, that world has to exist before a test creates its first object. Order matters inside
 * tests too: a deferred destroy, for example, shows only after a world step.
 */
#include "shell/foundation/scene_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/layer_mask.h"
#include "engine/core/quality_settings.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/device/device_values.h"
#include "engine/math/quaternion.h"
#include "engine/media/playable_director.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectables.h"
#include "testing/jpeg_encoder.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// Children end up under the parent in the order of these calls, which the depth-first searches and
// first-child checks below depend on.
Ref<SceneObject> Child(const Ref<SceneObject>& parent, const std::string& name) {
  auto child = SceneObject::Create(name);
  child->GetTransform().SetParent(&parent->GetTransform());
  return child;
}

// gtest constructs a new fixture for each test, so objects, services and recorded materials do not
// carry over. The fixture also outlives the test body, so Refs held in locals go away before the
// world does.
class SceneHelperTest : public ::testing::Test {
 protected:
  testing::TestWorld world;
};

// One step from the origin toward (3, 4, 0); a negative distance steps away from the destination.
struct MoveCase {
  float distance;
  Vector3 expected;
};

TEST_F(SceneHelperTest, MoveTowardsStepsAlongTheLineAndStopsAtTheDestination) {
  // The line is 5 long with unit direction (0.6, 0.8, 0), so distance 2 gives (1.2, 1.6, 0) and -1
  // gives (-0.6, -0.8, 0). Distance 5 lands exactly on the end, and 7 must be held there instead
  // of overshooting.
  const MoveCase cases[] = {{2, {1.2f, 1.6f, 0}},
                            {5, {3, 4, 0}},
                            {7, {3, 4, 0}},
                            {-1, {-0.6f, -0.8f, 0}},
                            {0, {0, 0, 0}}};
  for (const auto& c : cases) {
    const Vector3 moved = SceneHelper::MoveTowards({0, 0, 0}, {3, 4, 0}, c.distance);
    EXPECT_TRUE(Vector3::Approximately(moved, c.expected)) << c.distance;
  }
  // With start and destination equal there is no direction to normalise; the point must stay put,
  // even for a negative distance, and not become NaN.
  EXPECT_TRUE(
      Vector3::Approximately(SceneHelper::MoveTowards({1, 1, 1}, {1, 1, 1}, -3), {1, 1, 1}));
  EXPECT_FLOAT_EQ(SceneHelper::GetLength({0, 0, 0}, {3, 4, 0}), 5.0f);
}

TEST_F(SceneHelperTest, GetAngleIsSignedByTheCrossProductAndZeroForAZeroVector) {
  // From (1, 0) the cross product is simply to.y, so its sign gives +90 for (0, 1) and -90 for (0,
  // -1). For (-1, 0) the cross product is zero and the result must be +180, not -180.
  const struct {
    Vector2 to;
    float expected;
  } cases[] = {{{0, 1}, 90}, {{0, -1}, -90}, {{-1, 0}, 180}, {{1, 0}, 0}, {{0, 0}, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(SceneHelper::GetAngle({1, 0}, c.to), c.expected, 1e-3f) << c.to.x << "," << c.to.y;
  }
  // The loop covers a zero second vector; this covers a zero first one.
  EXPECT_EQ(SceneHelper::GetAngle({0, 0}, {0, 1}), 0.0f);
}

TEST_F(SceneHelperTest, FindTheChildLooksUpDirectlyThenDescendsDepthFirst) {
  // The tree is Root/A/B/C/Target beside Root/D/Target, with A created before D, so the two
  // Targets differ in both depth and branch.
  auto root = SceneObject::Create("Root");
  auto a = Child(root, "A");
  auto b = Child(a, "B");
  auto deep = Child(Child(b, "C"), "Target");
  auto d = Child(root, "D");
  Child(d, "Target");

  // Three levels down under the earlier child wins over one level under the later sibling.
  EXPECT_EQ(SceneHelper::FindTheChild(root, "Target"), Ref<Transform>(&deep->GetTransform()));
  // The path is resolved by the direct lookup from the root, without descending.
  EXPECT_EQ(SceneHelper::FindChildGO(root, "A/B"), b);
  // C sits at A/B/C, so with recursion off the direct lookup from the root misses it.
  EXPECT_EQ(SceneHelper::FindTheChild(root, "C", false), nullptr);
  // C was created inline and has no variable, so it is reached as the parent of the deep Target.
  EXPECT_EQ(SceneHelper::FindChildGO(root, "C"),
            Ref<SceneObject>(&deep->GetTransform().GetParent()->GetSceneObject()));
  EXPECT_EQ(SceneHelper::FindTheChild(root, "Missing"), nullptr);
  EXPECT_EQ(SceneHelper::FindTheChild(nullptr, "A"), nullptr);
  EXPECT_EQ(SceneHelper::GetFirstChild(root), Ref<Transform>(&a->GetTransform()));
  EXPECT_EQ(SceneHelper::GetFirstChild(deep), nullptr);
}

TEST_F(SceneHelperTest, TheLayerReachesEveryDescendantButNotTheObjectItself) {
  auto root = SceneObject::Create("Root");
  root->SetLayer(3);
  auto child = Child(root, "A");
  auto grandchild = Child(child, "B");
  // An inactive object must still get the layer, so the walk may not skip it.
  grandchild->SetActive(false);
  SceneHelper::SetGameObjectLayerRecursively(root, 5);
  EXPECT_EQ(root->Layer(), 3);
  EXPECT_EQ(child->Layer(), 5);
  EXPECT_EQ(grandchild->Layer(), 5);
}

TEST_F(SceneHelperTest, TheChildComponentPrefersTheRightToLeftLabelAndFirstChildSkipsTheParent) {
  auto root = SceneObject::Create("Root");
  // The parent's own renderer is there as a decoy: a search that accepted the parent first would
  // return it instead of the one on Hidden.
  root->AddComponent<engine::MeshRenderer>();
  auto title = Child(root, "Title");
  auto rtl = title->AddComponent<engine::RtlRichTextLabel>();
  auto hidden = Child(root, "Hidden");
  hidden->SetActive(false);
  auto inner = hidden->AddComponent<engine::MeshRenderer>();

  // Asking for the plain label's type name must return the right-to-left label present on the same
  // object.
  EXPECT_EQ(SceneHelper::GetTheChildComponent(root, "Title", "RichTextLabel"),
            Ref<engine::Component>(rtl));
  EXPECT_EQ(SceneHelper::GetTheChildComponent(root, "Nowhere", "RichTextLabel"), nullptr);
  EXPECT_EQ(SceneHelper::GetFirstChildComponent(root, "MeshRenderer"),
            Ref<engine::Component>(inner));
  // The two are the root's own renderer and the one on the inactive child.
  EXPECT_EQ(SceneHelper::GetComponents(root, "MeshRenderer").size(), 2u);
}

TEST_F(SceneHelperTest, AddTheChildComponentReplacesTheComponentsOfItsType) {
  auto root = SceneObject::Create("Root");
  // Bar lies two levels below the root, so both template helpers have to search recursively for
  // it.
  auto bar = Child(Child(root, "Panel"), "Bar");
  auto old = bar->AddComponent<engine::Slider>();
  EXPECT_EQ(SceneHelper::GetTheChildComponent<engine::Slider>(root, "Bar"), old);
  // The old slider is only marked for destruction here and stays until the frame ends, so the new
  // one is briefly its neighbour.
  auto added = SceneHelper::AddTheChildComponent<engine::Slider>(root, "Bar");
  // Ends the frame and carries out the pending destroy; without it the old Ref would still be
  // alive and the lookup could return the old slider.
  world.Step();
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(SceneHelper::GetTheChildComponent<engine::Slider>(root, "Bar"), added);
  EXPECT_EQ(SceneHelper::AddTheChildComponent<engine::Slider>(root, "Nowhere"), nullptr);
  EXPECT_EQ(SceneHelper::GetTheChildComponent<engine::Slider>(nullptr, "Bar"), nullptr);
}

TEST_F(SceneHelperTest, AListenerSetterReplacesOnlyCodeListeners) {
  auto go = SceneObject::Create("BtnConfirm");
  auto button = go->AddComponent<engine::Button>();
  int authored = 0;
  std::vector<std::string> seen;
  // Stands for a listener authored in the scene, which clearing the code listeners must leave in
  // place.
  button->OnClick().AddPersistentListener([&] { ++authored; });
  SceneHelper::SetButtonClickHandler(*button,
                                     [&](std::string name) { seen.push_back("1" + name); });
  SceneHelper::SetButtonClickHandler(*button,
                                     [&](std::string name) { seen.push_back("2" + name); });
  button->Click();
  // A button has no value of its own, so the callback receives the object's name. Only the second
  // handler's prefix appears, which shows the first was replaced and not joined.
  EXPECT_EQ(seen, std::vector<std::string>{"2BtnConfirm"});
  SceneHelper::SetButtonClickHandler(*button, std::nullopt);
  button->Click();
  // The count is 0 although the authored listener still runs, so it covers only listeners added by
  // code. The authored one ran on both clicks, hence 2 below.
  EXPECT_EQ(button->OnClick().ListenerCount(), 0);
  EXPECT_EQ(authored, 2);

  auto slider = go->AddComponent<engine::Slider>();
  // Starts outside the expected value so that a callback that is not called shows up; 0.5 is exact
  // in binary, so plain equality works.
  float value = -1;
  SceneHelper::SetSliderValueChangeHandler(*slider, [&](float v) { value = v; });
  slider->SetValue(0.5f);
  EXPECT_EQ(value, 0.5f);
}

TEST_F(SceneHelperTest, ResetMaterialRestoresTheOriginalsEvenAfterASecondSetMaterial) {
  auto root = SceneObject::Create("Unit");
  auto body = root->AddComponent<engine::MeshRenderer>();
  auto skin = Child(root, "Skin")->AddComponent<engine::SkinnedMeshRenderer>();
  auto shadow = Child(root, "Shadow")->AddComponent<engine::MeshRenderer>();
  auto original = std::make_shared<engine::Material>("Body", "Lit");
  auto skinOriginal = std::make_shared<engine::Material>("Skin", "Lit");
  body->SetSharedMaterial(original);
  skin->SetSharedMaterial(skinOriginal);
  shadow->SetSharedMaterial(original);
  auto flash = std::make_shared<engine::Material>("Flash", "Unlit");
  auto frozen = std::make_shared<engine::Material>("Frozen", "Unlit");

  // Body and Skin cover the two renderer kinds, and the ignored name keeps Shadow on its original,
  // so it must come through the reset unchanged too.
  SceneHelper::SetMaterial(root, flash, std::vector<std::string>{"Shadow"});
  EXPECT_EQ(body->SharedMaterial(), flash);
  EXPECT_EQ(skin->SharedMaterial(), flash);
  EXPECT_EQ(shadow->SharedMaterial(), original);
  // By now the renderers carry Flash. If this call recorded their materials again, the reset would
  // bring back Flash instead of the originals.
  SceneHelper::SetMaterial(root, frozen, std::vector<std::string>{"Shadow"});
  EXPECT_EQ(body->SharedMaterial(), frozen);

  SceneHelper::ResetMaterial(root);
  EXPECT_EQ(body->SharedMaterial(), original);
  EXPECT_EQ(skin->SharedMaterial(), skinOriginal);
  EXPECT_EQ(shadow->SharedMaterial(), original);
  // The reset must also drop the record; a leftover entry would make a later SetMaterial keep an
  // outdated original.
  EXPECT_TRUE(SceneHelper::ori_material().empty());
}

TEST_F(SceneHelperTest, RotateTowardsLooksAtThePointAndKeepsTheRotationForAZeroDirection) {
  auto go = SceneObject::Create("Turret");
  Transform& transform = go->GetTransform();
  transform.SetPosition({1, 0, 1});
  // From (1, 0, 1) to (1, 0, 5) the direction is (0, 0, 4), so the forward becomes (0, 0, 1). The
  // next target gives (3, 0, 0) and thus (1, 0, 0).
  SceneHelper::RotateTowards(transform, {1, 0, 5});
  EXPECT_TRUE(Vector3::Approximately(transform.Forward(), {0, 0, 1}));
  SceneHelper::RotateTowards(transform, {4, 0, 1});
  EXPECT_TRUE(Vector3::Approximately(transform.Forward(), {1, 0, 0}));
  // The target is the object's own position, so the direction is zero and the previous forward
  // must remain.
  SceneHelper::RotateTowards(transform, {1, 0, 1});
  EXPECT_TRUE(Vector3::Approximately(transform.Forward(), {1, 0, 0}));
}

TEST_F(SceneHelperTest, StrToArraySplitsByCodePoint) {
  // The characters take 1, 3, 4 and 1 bytes, so nine bytes become four entries; a split by byte
  // would give nine. A hex escape runs on through following hex digits, so the letter after the
  // last one must not be a to f.
  EXPECT_EQ(SceneHelper::StrToArray("a\xE2\x82\xAC\xF0\x9F\x98\x80z"),
            (std::vector<std::string>{"a", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z"}));
  EXPECT_TRUE(SceneHelper::StrToArray("").empty());
}

// Encoded bytes of an opaque red image, so tests can make valid PNG files of an exact size without
// stored fixtures.
std::vector<std::uint8_t> RedPng(int width, int height) {
  engine::Texture2D texture("red", width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) texture.SetPixel(x, y, {255, 0, 0, 255});
  }
  return texture.EncodeToPng();
}

TEST_F(SceneHelperTest, TheCameraStackInsertsAtTheIndexAppendsPastTheEndAndRemovesTheFirst) {
  auto go = SceneObject::Create("Cameras");
  auto base = go->AddComponent<engine::Camera>();
  auto a = go->AddComponent<engine::Camera>();
  auto b = go->AddComponent<engine::Camera>();
  auto c = go->AddComponent<engine::Camera>();
  SceneHelper::SetCameraRenderType(*a, 1);
  EXPECT_EQ(a->RenderType(), engine::CameraRenderType::Overlay);
  // The stack grows as {a}, then {b, a} with b at 0, then {b, a, c} since 9 is past the end, then
  // {b, a, a, c}. A camera already in the stack is added again, not moved.
  SceneHelper::AddCameraToCameraStack(*base, *a);
  SceneHelper::AddCameraToCameraStack(*base, *b, 0);
  SceneHelper::AddCameraToCameraStack(*base, *c, 9);
  SceneHelper::AddCameraToCameraStack(*base, *a, 1);
  using Stack = std::vector<Ref<engine::Camera>>;
  EXPECT_EQ(base->CameraStack(), (Stack{b, a, a, c}));
  // Only one of the two entries for a goes; removing by value throughout would leave {b, c}.
  SceneHelper::RemoveCameraFromCameraStack(*base, *a);
  EXPECT_EQ(base->CameraStack(), (Stack{b, a, c}));
}

// The tolerance absorbs float error from projecting a point and casting it back, and each axis is
// reported on its own.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// A fixed 200 x 100 screen makes screen and canvas coordinates predictable. It is set in the
// constructor, before the test body creates cameras or canvases.
class CameraHelperTest : public SceneHelperTest {
 protected:
  CameraHelperTest() {
    auto& device = world->Service<engine::DeviceValues>();
    device.screenWidth = 200;
    device.screenHeight = 100;
  }
};

TEST_F(CameraHelperTest, ScreenAndViewportPointsFindTheSameMapPointUnderAScaledParent) {
  auto root = SceneObject::Create("MapRoot");
  root->GetTransform().SetPosition({10, -2, 5});
  // Uneven scale, rotation and offset make the local point differ from the world point, so a
  // helper that skipped the inverse transform or ignored the parent would fail.
  root->GetTransform().SetLocalScale({2, 1, 3});
  root->GetTransform().SetRotation(engine::Quaternion::Euler(0, 20, 0));
  auto map = Child(root, "Map");
  map->GetTransform().SetLocalPosition({1, 0, -1});
  map->AddComponent<engine::PlaneCollider>()->SetSize({20, 20});
  const Transform& trans = map->GetTransform();
  auto camera = SceneObject::Create("Camera")->AddComponent<engine::Camera>();
  camera->GetTransform().SetPosition({0, 30, -20});
  camera->GetTransform().SetRotation(
      engine::Quaternion::LookRotation(root->GetTransform().Position() - Vector3(0, 30, -20)));

  // The expected local point is pushed out to world, viewport and screen space; both helpers must
  // bring it back to (3, 0, 2).
  const Vector3 onMap = trans.TransformPoint({3, 0, 2});
  const Vector3 viewport = camera->WorldToViewportPoint(onMap);
  const Vector3 screen = camera->WorldToScreenPoint(onMap);
  // The camera is about 42 units from the map root, so this reach is ample.
  const float far = 200.0f;
  const auto expectMapPoint = [&](Vector3 local) {
    const auto byViewport =
        SceneHelper::GetMapLocalPositionbyViewportPosition(*camera, viewport, trans, far);
    const auto byScreen =
        SceneHelper::GetMapLocalPositionbyScreenPosition(*camera, screen, trans, far);
    // ASSERT_TRUE returns from the lambda only, which keeps the dereferences below from running on
    // an empty result; the test itself goes on.
    ASSERT_TRUE(byViewport && byScreen);
    ExpectNear(*byViewport, local);
    ExpectNear(*byScreen, local);
  };
  expectMapPoint({3, 0, 2});

  // A collider halfway along the ray is hit first, unless it ignores rays.
  auto blocker = SceneObject::Create("Blocker");
  blocker->GetTransform().SetPosition((camera->GetTransform().Position() + onMap) * 0.5f);
  blocker->AddComponent<engine::BoxCollider>();
  blocker->SetLayer(engine::kIgnoreRaycastLayer);
  expectMapPoint({3, 0, 2});
  blocker->SetLayer(engine::kDefaultLayer);
  const auto blocked =
      SceneHelper::GetMapLocalPositionbyScreenPosition(*camera, screen, trans, far);
  ASSERT_TRUE(blocked);
  // The camera is at height 30 and the map point at -2, so the blocker's centre is at 14, about 16
  // above the map in local space. A hit on the map itself would give y near 0.
  EXPECT_GT(blocked->y, 5.0f);  // well above the map

  // Removed at once, not at the end of the frame, so the next ray cannot hit it.
  world->DestroyImmediate(*blocker);
  // One unit less than the distance from the camera to the point, so the ray ends before the map
  // and there is no result.
  const float shortOfTheMap = (onMap - camera->GetTransform().Position()).Magnitude() - 1.0f;
  EXPECT_FALSE(
      SceneHelper::GetMapLocalPositionbyViewportPosition(*camera, viewport, trans, shortOfTheMap));
}

TEST_F(CameraHelperTest, View2LocalTurnsTheViewportPointIntoTheRectanglesOwnPoint) {
  auto canvas = SceneObject::Create("Canvas");
  auto rect = canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();  // a screen-space overlay: its pivot at (100, 50)
  const Ref<engine::Camera> none;
  EXPECT_FALSE(SceneHelper::View2Local(*rect, {0.75f, 0.5f}, none));  // no main camera yet

  auto main = SceneObject::Create("Main Camera");
  // The tag makes this the main camera, which the helper needs to turn the viewport point into a
  // screen point.
  main->SetTag(engine::Camera::kMainCameraTag);
  main->AddComponent<engine::Camera>();
  // On the 200 x 100 screen (0.75, 0.5) is the pixel (150, 50); less the pivot at (100, 50) that
  // leaves (50, 0).
  const auto local = SceneHelper::View2Local(*rect, {0.75f, 0.5f}, none);
  ASSERT_TRUE(local);
  EXPECT_NEAR(local->x, 50.0f, 1e-4f);
  EXPECT_NEAR(local->y, 0.0f, 1e-4f);
}

TEST_F(CameraHelperTest, AScreenShotIsAnOpaqueScreenSizedSpriteAndLeavesTheCameraAsItWas) {
  auto& device = world->Service<engine::DeviceValues>();
  device.screenWidth = 8;
  device.screenHeight = 4;
  auto camera = SceneObject::Create("Camera")->AddComponent<engine::Camera>();
  // Alpha 0 shows that the shot is opaque whatever the background's alpha is. Green 0.5 is 127.5
  // of 255 and is expected as 128.
  camera->SetBackgroundColor({0.0f, 0.5f, 1.0f, 0.0f});
  // The camera's target and the active texture differ in size from the screen and from each other,
  // so a shot taken at the wrong size or a target not put back is noticed.
  auto ownTarget = std::make_shared<engine::RenderTexture>(2, 2, 0);
  camera->SetTargetTexture(ownTarget);
  auto active = std::make_shared<engine::RenderTexture>(1, 1, 0);
  engine::RenderTexture::SetActive(active);

  const auto shot = SceneHelper::ScreenShot(*camera);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetPivot(), Vector2(0.5f, 0.5f));
  const auto& texture = *shot->GetTexture();
  EXPECT_EQ(texture.Format(), engine::TextureFormat::RGB24);
  ASSERT_EQ(texture.Width(), 8);
  ASSERT_EQ(texture.Height(), 4);
  // Opposite corners, to show that the whole texture was filled.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 3}}) {
    const engine::Color32 pixel = texture.GetPixel(x, y);
    EXPECT_EQ(pixel.g, 128);
    EXPECT_EQ(pixel.b, 255);
    EXPECT_EQ(pixel.a, 255);
  }
  EXPECT_EQ(camera->TargetTexture(), ownTarget);
  EXPECT_EQ(ownTarget->GetPixel(1, 1).b, 0);  // the shot was rendered elsewhere
  EXPECT_EQ(engine::RenderTexture::Active(), active);
}

TEST_F(SceneHelperTest, QualityLevelsAndTimelinesGoThroughTheEngine) {
  SceneHelper::SetQualityLevel(3);
  EXPECT_EQ(SceneHelper::GetCurrentQualityLevel(), 3);
  EXPECT_EQ(world->Service<engine::QualitySettings>().GetQualityLevel(), 3);

  auto object = SceneObject::Create("Timeline");
  // The object stays inactive until play-on-awake is switched off, so the director does not start
  // by itself and the paused state can be checked.
  object->SetActive(false);
  auto director = object->AddComponent<engine::PlayableDirector>();
  director->SetPlayOnAwake(false);
  object->SetActive(true);
  director->SetTime(2.5);
  // Evaluating must use the time already set and must not start playback.
  SceneHelper::SetPlayableDirector(*director);
  EXPECT_EQ(director->EvaluatedTime(), 2.5);
  EXPECT_EQ(director->State(), engine::PlayState::Paused);

  std::vector<std::string> ended;
  SceneHelper::SetPlayableEndCallback(*director,
                                      [&](engine::PlayableDirector&) { ended.push_back("first"); });
  SceneHelper::SetPlayableEndCallback(
      *director, [&](engine::PlayableDirector& d) { ended.push_back(d.GetSceneObject().Name()); });
  director->Play();
  director->Stop();
  // Both callbacks ran, in the order they were added, and the second was handed the director that
  // stopped.
  EXPECT_EQ(ended, (std::vector<std::string>{"first", "Timeline"}));
}

class SpriteFileTest : public SceneHelperTest {
 protected:
  // The name is joined to the data folder as it stands, so "../" can place a file outside it,
  // which a test below uses.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::path(world->GetPaths().persistentDataPath) / name;
    // Names such as "shots/red.png" need their folder first; the stream does not create it.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps newline bytes unchanged. The stream is a temporary, so the file is flushed
    // and closed when the statement ends and can be loaded right after.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(SpriteFileTest, APngRoundTripsThroughEncodeAndLoad) {
  auto source = std::make_shared<engine::Texture2D>("source", 3, 2);
  // A single distinct pixel in the far corner of a non-square image reveals swapped axes or a
  // flip.
  source->SetPixel(2, 1, {10, 20, 30, 255});
  // Starts at 1 x 1 to show that loading takes over the image's size.
  auto target = std::make_shared<engine::Texture2D>("target", 1, 1);
  SceneHelper::TexLoadImage(target, SceneHelper::EncodeToPNG(source));
  ASSERT_EQ(target->Width(), 3);
  ASSERT_EQ(target->Height(), 2);
  EXPECT_EQ(target->Pixels(), source->Pixels());
  EXPECT_EQ(SceneHelper::EncodeToPNG(nullptr), std::nullopt);
  const auto sprite = SceneHelper::CreateSprite(target);
  EXPECT_EQ(sprite->GetPivot(), Vector2(0, 0));
  EXPECT_EQ(sprite->GetRect().width, 3.0f);
}

TEST_F(SpriteFileTest, AnExternalImageBecomesASpriteOfItsOwnSize) {
  Write("shots/red.png", RedPng(4, 3));
  Write("shots/photo.jpg", testing::EncodeJpeg(engine::Texture2D("photo", 5, 2)));
  struct Case {
    const char* name;
    int width;
    int height;
    engine::TextureFormat format;
  } cases[] = {
      {"shots/red.png", 4, 3, engine::TextureFormat::RGBA32},
      {"shots/photo.jpg", 5, 2, engine::TextureFormat::RGB24},
  };
  for (const Case& c : cases) {
    // The returned shared pointer dies with this statement, leaving only a Ref. The 16 x 16 passed
    // in must give way to each image's own size.
    const engine::Ref<engine::Sprite> sprite(SceneHelper::LoadSpriteByExternFile(c.name, 16, 16));
    // Nothing but the World holds it now, as when Lua asked for it.
    ASSERT_NE(sprite, nullptr) << c.name;
    EXPECT_EQ(sprite->GetTexture()->Width(), c.width);
    EXPECT_EQ(sprite->GetTexture()->Height(), c.height);
    EXPECT_EQ(sprite->GetTexture()->Format(), c.format);
    EXPECT_EQ(sprite->GetPivot(), Vector2(0.5f, 0.5f));
  }
  auto texture = std::make_shared<engine::Texture2D>("t", 1, 1);
  // Loading into an existing texture accepts JPEG bytes as well as PNG.
  SceneHelper::TexLoadImage(texture, testing::EncodeJpeg(engine::Texture2D("photo", 5, 2)));
  EXPECT_EQ(texture->Width(), 5);
}

TEST_F(SpriteFileTest, ABrokenOversizedMissingOrEscapingImageGivesNothing) {
  auto png = RedPng(4, 3);
  // Keeps the first half of the file, so the start is a proper PNG but the image data is
  // incomplete.
  Write("cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2));
  // One pixel over the side limit of 8192; the file at exactly 8192 must still load, which pins
  // the limit from both sides.
  Write("huge.png", RedPng(8193, 1));
  Write("widest.png", RedPng(8192, 1));
  EXPECT_NE(SceneHelper::LoadSpriteByExternFile("widest.png", 4, 4), nullptr);
  // The bytes are a complete image and the file exists, so a null result comes from the name
  // leaving the folder and not from a missing or broken file.
  Write("../outside.png", png);
  const auto jpeg = testing::EncodeJpeg(engine::Texture2D("photo", 16, 16));
  Write("cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 40));
  // Here the height is over the limit, so the cap is checked on the other side and for the other
  // format.
  Write("huge.jpg", testing::EncodeJpeg(engine::Texture2D("huge", 1, 8193)));
  for (const char* name :
       {"cut.png", "huge.png", "missing.png", "../outside.png", "cut.jpg", "huge.jpg"}) {
    EXPECT_EQ(SceneHelper::LoadSpriteByExternFile(name, 4, 4), nullptr) << name;
  }
}

}  // namespace
}  // namespace Common::Utils
