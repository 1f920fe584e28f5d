/*
 * Checks which renderers see a material change, that property blocks are kept per slot, and that
 * Lua can use blocks and line positions. The fixture binds the render types to the Lua state used
 * by Run and Eval, and each test gets a fresh world for its objects.
 */
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/render/bind_render.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class RendererTest : public ::testing::LuaTest {
 protected:
  RendererTest() { Bind(&AddRenderLuaBindings); }

  ::testing::TestWorld world;
};

TEST_F(RendererTest, InstancedMaterialsLeaveTheSharedOneAlone) {
  auto shared = std::make_shared<Material>("Stone", "Lit");
  shared->SetColor("_Color", Color::white);
  Ref<MeshRenderer> a = SceneObject::Create("A")->AddComponent<MeshRenderer>();
  Ref<MeshRenderer> b = SceneObject::Create("B")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  a->GetMaterial()->SetColor("_Color", Color::red);
  // GetMaterial() has put the copies in place of a's shared materials, so both calls give the same
  // pointer, while b still holds the original.
  EXPECT_EQ(a->GetMaterial(), a->SharedMaterial());
  // Green tells the two colours apart: 0 in red, 1 in white.
  EXPECT_EQ(a->GetMaterial()->GetColor("_Color").g, 0.0f);
  EXPECT_EQ(b->SharedMaterial()->GetColor("_Color").g, 1.0f);
  EXPECT_EQ(shared->GetColor("_Color").g, 1.0f);
}

TEST_F(RendererTest, PropertyBlocksArePerSlotAndAnEmptyOneRemovesThem) {
  Ref<MeshRenderer> renderer = SceneObject::Create("R")->AddComponent<MeshRenderer>();
  MaterialPropertyBlock block;
  block.SetFloat("_Cutoff", 0.5f);
  renderer->SetPropertyBlock(block, 1);
  MaterialPropertyBlock read;
  renderer->GetPropertyBlock(read, 0);
  EXPECT_TRUE(read.IsEmpty());
  renderer->GetPropertyBlock(read, 1);
  EXPECT_EQ(read.GetFloat("_Cutoff"), 0.5f);
  renderer->SetPropertyBlock(MaterialPropertyBlock(), 1);
  EXPECT_FALSE(renderer->HasPropertyBlock());
}

TEST_F(RendererTest, LuaReadsAndWritesBlocksByValue) {
  Ref<SceneObject> object = SceneObject::Create("Line");
  object->AddComponent<LineRenderer>();
  // The script sets PositionCount to 2 before it writes index 1, since SetPosition throws past the
  // end. It leaves green global because a Lua local would be gone by the time Eval runs.
  ASSERT_EQ(Run(R"(
    local E = Shell.Engine
    local line = E.SceneObject.Find("Line"):GetComponent("LineRenderer")
    local block = line:GetPropertyBlock(0)
    block:SetColor("_Color", E.Color.New(0, 1, 0, 1))
    line:SetPropertyBlock(block, 0)
    line.PositionCount = 2
    line:SetPosition(1, E.Vector3.New(3, 4, 0))
    green = line:GetPropertyBlock(0):GetColor("_Color").g
  )"),
            "");
  EXPECT_EQ(Eval<double>("green"), 1.0);
  EXPECT_EQ(object->GetComponent<LineRenderer>()->GetPosition(1), Vector3(3, 4, 0));
}

}  // namespace
}  // namespace engine
