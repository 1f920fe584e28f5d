// What scripts reach of the material helpers and the mirroring component.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/render/renderer.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

// Uses the full host bindings, because the script needs the engine's scene and color types as well
// as this layer's helpers.
class PresentationBindings : public ::testing::LuaTest {
 protected:
  PresentationBindings() { Bind(&AddLuaHostBindings); }

  testing::TestWorld world;
};

// Lua finds the object by name and changes it; C++ then reads the results from the same
// components.
TEST_F(PresentationBindings, LuaSetsOneRendererSlotsPropertiesAndTheMirroringSwitch) {
  auto object = engine::SceneObject::Create("Unit");
  auto renderer = object->AddComponent<engine::MeshRenderer>();
  auto mirror = object->AddComponent<AribicSetScaleX>();
  ASSERT_EQ(Run(R"(
    local U, E = Shell.Common.Utils, Shell.Engine
    local r = E.SceneObject.Find("Unit"):GetComponent("MeshRenderer")
    U.MaterialUtil.SetRendererPropertyColor(r, "_Color", E.Color.New(1, 0, 0, 1))
    U.MaterialUtil.SetRendererPropertyFloatValue(r, "_Glow", 0.25, 0)
    red = U.MaterialUtil.GetRendererPropertyBlock(r):GetColor("_Color").r
    Shell.AribicSetScaleX.SetEnabled(true)
    E.SceneObject.Find("Unit"):GetComponent("AribicSetScaleX"):UpdateScaleValue()
  )"),
            "");
  engine::MaterialPropertyBlock block;
  renderer->GetPropertyBlock(block);
  // 0.25 has an exact float form, so it survives the trip through Lua's double and can be compared
  // for equality.
  EXPECT_EQ(block.GetFloat("_Glow"), 0.25f);
  EXPECT_EQ(Eval<double>("red"), 1.0);
  // With mirroring switched on, UpdateScaleValue turns the x scale of the new object to -1, and
  // ScaleX reports the same value.
  EXPECT_EQ(object->GetTransform().LocalScale().x, -1.0f);
  EXPECT_EQ(mirror->ScaleX(), -1.0f);
}

}  // namespace
}  // namespace Common::Utils
