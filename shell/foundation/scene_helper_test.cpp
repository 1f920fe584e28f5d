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
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

Ref<SceneObject> Child(const Ref<SceneObject>& parent, const std::string& name) {
  auto child = SceneObject::Create(name);
  child->GetTransform().SetParent(&parent->GetTransform());
  return child;
}

class SceneHelperTest : public ::testing::Test {
 protected:
  testing::TestWorld world;
};

struct MoveCase {
  float distance;
  Vector3 expected;
};

TEST_F(SceneHelperTest, MoveTowardsStepsAlongTheLineAndStopsAtTheDestination) {
  const MoveCase cases[] = {{2, {1.2f, 1.6f, 0}},
                            {5, {3, 4, 0}},
                            {7, {3, 4, 0}},
                            {-1, {-0.6f, -0.8f, 0}},
                            {0, {0, 0, 0}}};
  for (const auto& c : cases) {
    const Vector3 moved = SceneHelper::MoveTowards({0, 0, 0}, {3, 4, 0}, c.distance);
    EXPECT_TRUE(Vector3::Approximately(moved, c.expected)) << c.distance;
  }
  EXPECT_TRUE(
      Vector3::Approximately(SceneHelper::MoveTowards({1, 1, 1}, {1, 1, 1}, -3), {1, 1, 1}));
  EXPECT_FLOAT_EQ(SceneHelper::GetLength({0, 0, 0}, {3, 4, 0}), 5.0f);
}

TEST_F(SceneHelperTest, GetAngleIsSignedByTheCrossProductAndZeroForAZeroVector) {
  const struct {
    Vector2 to;
    float expected;
  } cases[] = {{{0, 1}, 90}, {{0, -1}, -90}, {{-1, 0}, 180}, {{1, 0}, 0}, {{0, 0}, 0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(SceneHelper::GetAngle({1, 0}, c.to), c.expected, 1e-3f) << c.to.x << "," << c.to.y;
  }
  EXPECT_EQ(SceneHelper::GetAngle({0, 0}, {0, 1}), 0.0f);
}

TEST_F(SceneHelperTest, FindTheChildLooksUpDirectlyThenDescendsDepthFirst) {
  auto root = SceneObject::Create("Root");
  auto a = Child(root, "A");
  auto b = Child(a, "B");
  auto deep = Child(Child(b, "C"), "Target");
  auto d = Child(root, "D");
  Child(d, "Target");

  // Three levels down under the earlier child wins over one level under the later sibling.
  EXPECT_EQ(SceneHelper::FindTheChild(root, "Target"), Ref<Transform>(&deep->GetTransform()));
  EXPECT_EQ(SceneHelper::FindChildGO(root, "A/B"), b);
  EXPECT_EQ(SceneHelper::FindTheChild(root, "C", false), nullptr);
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
  grandchild->SetActive(false);
  SceneHelper::SetGameObjectLayerRecursively(root, 5);
  EXPECT_EQ(root->Layer(), 3);
  EXPECT_EQ(child->Layer(), 5);
  EXPECT_EQ(grandchild->Layer(), 5);
}

TEST_F(SceneHelperTest, TheChildComponentPrefersTheRightToLeftLabelAndFirstChildSkipsTheParent) {
  auto root = SceneObject::Create("Root");
  root->AddComponent<engine::MeshRenderer>();
  auto title = Child(root, "Title");
  auto rtl = title->AddComponent<engine::RtlRichTextLabel>();
  auto hidden = Child(root, "Hidden");
  hidden->SetActive(false);
  auto inner = hidden->AddComponent<engine::MeshRenderer>();

  EXPECT_EQ(SceneHelper::GetTheChildComponent(root, "Title", "RichTextLabel"),
            Ref<engine::Component>(rtl));
  EXPECT_EQ(SceneHelper::GetTheChildComponent(root, "Nowhere", "RichTextLabel"), nullptr);
  EXPECT_EQ(SceneHelper::GetFirstChildComponent(root, "MeshRenderer"),
            Ref<engine::Component>(inner));
  EXPECT_EQ(SceneHelper::GetComponents(root, "MeshRenderer").size(), 2u);
}

TEST_F(SceneHelperTest, AddTheChildComponentReplacesTheComponentsOfItsType) {
  auto root = SceneObject::Create("Root");
  auto bar = Child(Child(root, "Panel"), "Bar");
  auto old = bar->AddComponent<engine::Slider>();
  EXPECT_EQ(SceneHelper::GetTheChildComponent<engine::Slider>(root, "Bar"), old);
  auto added = SceneHelper::AddTheChildComponent<engine::Slider>(root, "Bar");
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
  button->OnClick().AddPersistentListener([&] { ++authored; });
  SceneHelper::SetButtonClickHandler(*button,
                                     [&](std::string name) { seen.push_back("1" + name); });
  SceneHelper::SetButtonClickHandler(*button,
                                     [&](std::string name) { seen.push_back("2" + name); });
  button->Click();
  EXPECT_EQ(seen, std::vector<std::string>{"2BtnConfirm"});
  SceneHelper::SetButtonClickHandler(*button, std::nullopt);
  button->Click();
  EXPECT_EQ(button->OnClick().ListenerCount(), 0);
  EXPECT_EQ(authored, 2);

  auto slider = go->AddComponent<engine::Slider>();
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

  SceneHelper::SetMaterial(root, flash, std::vector<std::string>{"Shadow"});
  EXPECT_EQ(body->SharedMaterial(), flash);
  EXPECT_EQ(skin->SharedMaterial(), flash);
  EXPECT_EQ(shadow->SharedMaterial(), original);
  SceneHelper::SetMaterial(root, frozen, std::vector<std::string>{"Shadow"});
  EXPECT_EQ(body->SharedMaterial(), frozen);

  SceneHelper::ResetMaterial(root);
  EXPECT_EQ(body->SharedMaterial(), original);
  EXPECT_EQ(skin->SharedMaterial(), skinOriginal);
  EXPECT_EQ(shadow->SharedMaterial(), original);
  EXPECT_TRUE(SceneHelper::ori_material().empty());
}

TEST_F(SceneHelperTest, RotateTowardsLooksAtThePointAndKeepsTheRotationForAZeroDirection) {
  auto go = SceneObject::Create("Turret");
  Transform& transform = go->GetTransform();
  transform.SetPosition({1, 0, 1});
  SceneHelper::RotateTowards(transform, {1, 0, 5});
  EXPECT_TRUE(Vector3::Approximately(transform.Forward(), {0, 0, 1}));
  SceneHelper::RotateTowards(transform, {4, 0, 1});
  EXPECT_TRUE(Vector3::Approximately(transform.Forward(), {1, 0, 0}));
  SceneHelper::RotateTowards(transform, {1, 0, 1});
  EXPECT_TRUE(Vector3::Approximately(transform.Forward(), {1, 0, 0}));
}

TEST_F(SceneHelperTest, StrToArraySplitsByCodePoint) {
  EXPECT_EQ(SceneHelper::StrToArray("a\xE2\x82\xAC\xF0\x9F\x98\x80z"),
            (std::vector<std::string>{"a", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z"}));
  EXPECT_TRUE(SceneHelper::StrToArray("").empty());
}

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
  SceneHelper::AddCameraToCameraStack(*base, *a);
  SceneHelper::AddCameraToCameraStack(*base, *b, 0);
  SceneHelper::AddCameraToCameraStack(*base, *c, 9);
  SceneHelper::AddCameraToCameraStack(*base, *a, 1);
  using Stack = std::vector<Ref<engine::Camera>>;
  EXPECT_EQ(base->CameraStack(), (Stack{b, a, a, c}));
  SceneHelper::RemoveCameraFromCameraStack(*base, *a);
  EXPECT_EQ(base->CameraStack(), (Stack{b, a, c}));
}

class SpriteFileTest : public SceneHelperTest {
 protected:
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::path(world->GetPaths().persistentDataPath) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(SpriteFileTest, APngRoundTripsThroughEncodeAndLoad) {
  auto source = std::make_shared<engine::Texture2D>("source", 3, 2);
  source->SetPixel(2, 1, {10, 20, 30, 255});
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
  const auto sprite = SceneHelper::LoadSpriteByExternFile("shots/red.png", 16, 16);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetTexture()->Width(), 4);
  EXPECT_EQ(sprite->GetTexture()->Height(), 3);
  EXPECT_EQ(sprite->GetPivot(), Vector2(0.5f, 0.5f));
}

TEST_F(SpriteFileTest, ABrokenOversizedMissingOrEscapingImageGivesNothing) {
  auto png = RedPng(4, 3);
  Write("cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2));
  Write("huge.png", RedPng(8193, 1));
  Write("widest.png", RedPng(8192, 1));
  EXPECT_NE(SceneHelper::LoadSpriteByExternFile("widest.png", 4, 4), nullptr);
  Write("../outside.png", png);
  for (const char* name : {"cut.png", "huge.png", "missing.png", "../outside.png"}) {
    EXPECT_EQ(SceneHelper::LoadSpriteByExternFile(name, 4, 4), nullptr) << name;
  }
}

}  // namespace
}  // namespace Common::Utils
