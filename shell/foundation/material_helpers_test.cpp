#include <gtest/gtest.h>

#include <memory>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/material_util.h"
#include "testing/test_world.h"

namespace {

using Common::Utils::MaterialUtil;

TEST(MaterialUtilTest, ASetterWritesOnePropertyIntoTheSlotAndKeepsTheOthers) {
  testing::TestWorld world;
  auto shared = std::make_shared<engine::Material>("Unit", "Lit");
  auto a = engine::SceneObject::Create("A")->AddComponent<engine::MeshRenderer>();
  auto b = engine::SceneObject::Create("B")->AddComponent<engine::MeshRenderer>();
  a->SetSharedMaterials({shared, shared});
  b->SetSharedMaterials({shared, shared});
  MaterialUtil::SetRendererPropertyFloatValue(*a, "_Glow", 0.5f, 1);
  MaterialUtil::SetRendererPropertyColor(*a, "_Color", engine::Color::red, 1);
  MaterialUtil::SetRendererPropertyColor(*a, "_Color", engine::Color::blue);

  engine::MaterialPropertyBlock slot1;
  a->GetPropertyBlock(slot1, 1);
  EXPECT_EQ(slot1.GetFloat("_Glow"), 0.5f);
  EXPECT_EQ(slot1.GetColor("_Color").r, 1.0f);
  EXPECT_EQ(MaterialUtil::GetRendererPropertyBlock(*a).GetColor("_Color").b, 1.0f);
  EXPECT_FALSE(MaterialUtil::GetRendererPropertyBlock(*a).HasProperty("_Glow"));
  EXPECT_FALSE(b->HasPropertyBlock());
  EXPECT_FALSE(shared->HasProperty("_Color"));
}

class AribicSetScaleXTest : public ::testing::Test {
 protected:
  ~AribicSetScaleXTest() override { AribicSetScaleX::SetEnabled(false); }

  engine::Ref<engine::SceneObject> MakeObject(float scaleX) {
    auto object = engine::SceneObject::Create("Mirrored");
    object->GetTransform().SetLocalScale({scaleX, 2.0f, 3.0f});
    return object;
  }

  testing::TestWorld world;
};

TEST_F(AribicSetScaleXTest, ANewComponentFollowsTheSwitch) {
  for (bool on : {true, false}) {
    AribicSetScaleX::SetEnabled(on);
    auto object = MakeObject(1.0f);
    object->AddComponent<AribicSetScaleX>();
    EXPECT_EQ(object->GetTransform().LocalScale(), engine::Vector3(on ? -1.0f : 1.0f, 2, 3));
  }
}

TEST_F(AribicSetScaleXTest, TheSwitchAloneLeavesExistingComponentsUntilRefreshed) {
  AribicSetScaleX::SetEnabled(true);
  auto object = MakeObject(1.0f);
  auto mirror = object->AddComponent<AribicSetScaleX>();
  AribicSetScaleX::SetEnabled(false);
  EXPECT_EQ(object->GetTransform().LocalScale().x, -1.0f);
  mirror->UpdateScaleValue();
  EXPECT_EQ(object->GetTransform().LocalScale().x, 1.0f);
}

TEST_F(AribicSetScaleXTest, ScaleXWritesOnlyOnAChange) {
  AribicSetScaleX::SetEnabled(true);
  auto object = MakeObject(1.0f);
  auto mirror = object->AddComponent<AribicSetScaleX>();
  // Moved by hand: an equal ScaleX must not refresh it back.
  object->GetTransform().SetLocalScale({5.0f, 2.0f, 3.0f});
  mirror->SetScaleX(-1.0f);
  EXPECT_EQ(object->GetTransform().LocalScale().x, 5.0f);
  mirror->SetScaleX(-0.5f);
  EXPECT_EQ(object->GetTransform().LocalScale().x, -0.5f);
  EXPECT_EQ(mirror->ScaleX(), -0.5f);
}

}  // namespace
