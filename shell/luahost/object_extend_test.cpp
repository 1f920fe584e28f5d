/*
 * Tests the null checks and the circle drawing against a test world, from C++ and through the Lua
 * bindings. The fixture routes the circle's material path to a provider that builds the material
 * in memory, so a request still runs through the content catalog. The copy arrives later than the
 * call, so tests run Frame before they look at material, colour or points.
 */
#include "shell/luahost/object_extend.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/content/resource_locator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Common::Extend {
namespace {

using engine::Color;
using engine::LineRenderer;
using engine::Ref;
using engine::SceneObject;
using engine::Vector3;

// Serves the circle's material: an unlit material whose own colour is white.
class MaterialProvider : public engine::IResourceProvider {
 public:
  const std::string& ProviderId() const override { return id_; }
  // Builds a fresh material for each request and completes within the call, so the delay the tests
  // see arises outside this provider.
  void Provide(engine::ProvideHandle handle) override {
    auto material = std::make_shared<engine::Material>("Unlit_Color", "Unlit/Color");
    material->SetColor("_Color", Color::white);
    handle.Complete(std::shared_ptr<engine::Object>(material));
  }
  void Release(const engine::IResourceLocation&, const std::any&) override {}

 private:
  std::string id_ = "Test.MaterialProvider";
};

class ObjectExtendTest : public ::testing::LuaTest {
 protected:
  // Lookup goes from path to location to provider: the location is filed under the path DrawCircle
  // asks for and carries the provider's id, which leads to the provider registered above it.
  ObjectExtendTest() {
    auto& catalog = world->Service<engine::ContentCatalog>();
    auto provider = std::make_shared<MaterialProvider>();
    catalog.AddProvider(provider);
    auto locations = std::make_shared<engine::ResourceLocationMap>("fixture");
    locations->Add(
        ObjectExtend::kCircleMaterialPath,
        std::make_shared<engine::ResourceLocation>(ObjectExtend::kCircleMaterialPath, "Unlit_Color",
                                                   provider->ProviderId(), "Material"));
    catalog.AddResourceLocator(locations);
    Bind(&Common::Utils::AddLuaHostBindings);
  }

  // The scheduler's pump, then the frame whose content phase delivers the copy.
  void Frame() {
    Common::Utils::ResManager::Instance().OnUpdate();
    world.Step();
  }

  static void ExpectNear(Vector3 actual, Vector3 expected) {
    // Sine and cosine of float angles miss exact zeros slightly, so points are compared within a
    // tolerance of 1e-5.
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
  }

  testing::TestWorld world;
};

TEST_F(ObjectExtendTest, ADestroyedObjectIsNullWhileItsReferenceStillHasItsIdentity) {
  Ref<SceneObject> go = SceneObject::Create("Marker");
  const Ref<SceneObject> same = go;
  Ref<engine::Renderer> renderer = go->AddComponent<engine::MeshRenderer>();
  EXPECT_FALSE(ObjectExtend::IsNull(Ref<engine::Object>(go)));
  EXPECT_FALSE(ObjectExtend::IsNull(renderer));
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "IsNull method called for Renderer"));

  engine::World::Current().DestroyImmediate(*go);
  // The reference still equals its copy after the destruction, so the null tests below must answer
  // from the object's life and not from the reference's identity.
  EXPECT_EQ(go, same);
  EXPECT_TRUE(ObjectExtend::IsNull(Ref<engine::Object>(go)));
  EXPECT_TRUE(ObjectExtend::IsNull(renderer));
  EXPECT_TRUE(ObjectExtend::IsNull(Ref<engine::Transform>()));
  EXPECT_TRUE(ObjectExtend::IsNull(Ref<engine::Component>()));
}

TEST_F(ObjectExtendTest, ACircleGetsItsShapeAtOnceAndItsPointsAndColourWithTheMaterialCopy) {
  auto go = SceneObject::Create("Range");
  ObjectExtend::DrawCircle(*go, 2.0f, 4, Color::red);
  auto line = go->GetComponent<LineRenderer>();
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->UseWorldSpace());
  EXPECT_EQ(line->WidthMultiplier(), 0.05f);
  EXPECT_EQ(line->PositionCount(), 5);
  EXPECT_EQ(line->SharedMaterial(), nullptr);

  Frame();
  const auto material = line->SharedMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->Name(), "Unlit_Color");
  engine::MaterialPropertyBlock block;
  line->GetPropertyBlock(block, 0);
  // The material's own colour is white, with green at 1, so pure red here shows that the colour
  // went into the renderer's property block at index 0.
  EXPECT_EQ(block.GetColor("_Color").r, 1.0f);
  EXPECT_EQ(block.GetColor("_Color").g, 0.0f);
  ASSERT_EQ(line->PositionCount(), 5);
  const Vector3 expected[] = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}, {2, 0, 0}};
  for (int i = 0; i < 5; ++i) ExpectNear(line->GetPosition(i), expected[i]);
}

TEST_F(ObjectExtendTest, EachCallGetsItsOwnMaterialCopyOnTheSameLineRenderer) {
  auto go = SceneObject::Create("Range");
  // Zero segments still give 0 + 1 = 1 position, the point at angle zero, which is (radius, 0, 0).
  ObjectExtend::DrawCircle(*go, 2.0f, 0, Color::red);
  Frame();
  auto line = go->GetComponent<LineRenderer>();
  ASSERT_EQ(line->PositionCount(), 1);
  ExpectNear(line->GetPosition(0), {2, 0, 0});
  const auto first = line->SharedMaterial();

  // A longer outline asked for first, a shorter one after it: the later values stand.
  ObjectExtend::DrawCircle(*go, 1.0f, 8, Color::green);
  // The position count goes from 9 to 4 here, while both copies are outstanding. Each callback
  // writes its own points, so the last one to run decides the outline, and its fourth point closes
  // the circle at (3, 0, 0).
  ObjectExtend::DrawCircle(*go, 3.0f, 3, Color::blue);
  Frame();
  EXPECT_EQ(go->GetComponents<LineRenderer>().size(), 1u);
  EXPECT_NE(line->SharedMaterial(), first);
  EXPECT_EQ(line->PositionCount(), 4);
  ExpectNear(line->GetPosition(3), {3, 0, 0});
  engine::MaterialPropertyBlock block;
  line->GetPropertyBlock(block, 0);
  EXPECT_EQ(block.GetColor("_Color").b, 1.0f);
  EXPECT_EQ(block.GetColor("_Color").r, 0.0f);
}

TEST_F(ObjectExtendTest, AnObjectDestroyedBeforeTheMaterialArrivesIsLeftAlone) {
  auto go = SceneObject::Create("Range");
  ObjectExtend::DrawCircle(*go, 2.0f, 4, Color::red);
  // Destruction is asked for while the copy is still pending. Two frames then give both time to
  // finish, and the test passes when neither an error nor an exception was logged.
  engine::World::Current().Destroy(*go);
  Frame();
  Frame();
  EXPECT_TRUE(world.Messages(engine::LogType::Exception).empty());
  EXPECT_TRUE(world.Messages(engine::LogType::Error).empty());
}

TEST_F(ObjectExtendTest, LuaTestsHandlesForNullAndDrawsThroughTheSceneObject) {
  auto go = SceneObject::Create("Range");
  // The names line, before and held are left global so that the later Eval chunks can read them;
  // go, E and X end with this chunk.
  ASSERT_EQ(Run(R"(
    local E, X = Shell.Engine, Shell.Common.Extend.ObjectExtend
    local go = E.SceneObject.Find("Range")
    go:DrawCircle(2, 4, E.Color.New(1, 0, 0, 1))
    line = go:GetComponent("LineRenderer")
    before = line:IsNull() or go:GetTransform():IsNull() or X.IsNull(go)
    held = go
  )"),
            "");
  EXPECT_FALSE(Eval<bool>("before"));
  EXPECT_EQ(go->GetComponent<LineRenderer>()->PositionCount(), 5);
  engine::World::Current().DestroyImmediate(*go);
  EXPECT_TRUE(Eval<bool>(
      "held:IsNull() and line:IsNull() and Shell.Common.Extend.ObjectExtend.IsNull(held)"));
  EXPECT_TRUE(Eval<bool>("Shell.Common.Extend.ObjectExtend.IsNull(nil)"));
}

}  // namespace
}  // namespace Common::Extend
