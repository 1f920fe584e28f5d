// Ray casts against boxes, spheres and planes, layer masks and layer names.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/layer_mask.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/quaternion.h"
#include "engine/physics/bind_physics.h"
#include "engine/physics/primitive_colliders.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// Compares each component on its own, so a failure shows which axis is off. The tolerance absorbs
// the rounding of rotation and scale.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Places an object without a collider; each test then adds the shape it needs.
Ref<SceneObject> At(const std::string& name, Vector3 position, int layer = kDefaultLayer) {
  auto object = SceneObject::Create(name);
  object->GetTransform().SetPosition(position);
  object->SetLayer(layer);
  return object;
}

// Turns a miss into the text "none", so a table of cases can expect a hit or a miss with one
// string comparison.
std::string HitName(const std::optional<RaycastHit>& hit) {
  return hit ? hit->collider->GetSceneObject().Name() : "none";
}

// Runs from the origin along +z, so an unscaled, unturned box centred at depth z is met at z minus
// half its depth.
const Ray kForward({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});

class PhysicsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so colliders of one test do not turn up in the next.
  testing::TestWorld world;
};

// The farthest object is created first, which shows that creation order does not outrank distance.
TEST_F(PhysicsTest, RaycastHitsTheNearestColliderOfTheMask) {
  At("far", {0, 0, 10})->AddComponent<SphereCollider>();
  At("near", {0, 0, 5})->AddComponent<BoxCollider>();
  At("water", {0, 0, 3}, kWaterLayer)->AddComponent<BoxCollider>();
  At("ignored", {0, 0, 2}, kIgnoreRaycastLayer)->AddComponent<BoxCollider>();

  // The default box is 1 deep, so its front face lies 0.5 before its centre: 3 gives 2.5, 5 gives
  // 4.5 and 2 gives 1.5. The limits 4.0 and 4.5 straddle the box at 4.5 and show that a hit
  // exactly at maxDistance counts.
  struct Case {
    float maxDistance;
    int mask;
    std::string expected;
    float distance;
  } cases[] = {
      {Physics::kInfinity, LayerMask::kDefaultRaycastLayers, "water", 2.5f},
      {Physics::kInfinity, LayerMask::GetMask({"Default"}), "near", 4.5f},
      {Physics::kInfinity, LayerMask::kAllLayers, "ignored", 1.5f},
      {Physics::kInfinity, LayerMask::GetMask({"Ignore Raycast", "Water"}), "ignored", 1.5f},
      {4.0f, LayerMask::GetMask({"Default"}), "none", 0.0f},
      {4.5f, LayerMask::GetMask({"Default"}), "near", 4.5f},
      {Physics::kInfinity, LayerMask::GetMask({"UI"}), "none", 0.0f},
  };
  for (const Case& c : cases) {
    const auto hit = Physics::Raycast(kForward, c.maxDistance, c.mask);
    EXPECT_EQ(HitName(hit), c.expected) << c.mask << " within " << c.maxDistance;
    // The 0 in the "none" rows is only a filler and is not compared.
    if (hit) {
      EXPECT_NEAR(hit->distance, c.distance, 1e-5f);
    }
  }
}

TEST_F(PhysicsTest, OnlyLiveEnabledCollidersOnActiveObjectsTakePart) {
  auto disabled = At("disabled", {0, 0, 2})->AddComponent<BoxCollider>();
  disabled->SetEnabled(false);
  At("inactive", {0, 0, 3})->AddComponent<BoxCollider>()->GetSceneObject().SetActive(false);
  auto destroyed = At("destroyed", {0, 0, 4});
  destroyed->AddComponent<BoxCollider>();
  // Destroyed at once, so that the collider is already dead when the first ray is cast.
  world->DestroyImmediate(*destroyed);
  // The ray starts inside this box, 1.5 from its faces. A box has no entry from inside, so it must
  // not hide what lies behind it.
  At("inside", {0, 0, 0})->AddComponent<BoxCollider>()->SetSize({3, 3, 3});
  At("target", {0, 0, 6})->AddComponent<BoxCollider>();

  // The three excluded boxes stand at 2, 3 and 4, before the target at 6, so any of them that
  // wrongly took part would win.
  EXPECT_EQ(HitName(Physics::Raycast(kForward)), "target");
  // Enabling the collider again is enough to bring it back; it is not added a second time.
  disabled->SetEnabled(true);
  EXPECT_EQ(HitName(Physics::Raycast(kForward)), "disabled");
}

TEST_F(PhysicsTest, ShapesFollowTheirTransformsInWorldSpace) {
  // A box of 1 x 1 x 2 (local z) under a parent turned 90 degrees about y and stretched: the
  // box's long side lies along world x, scaled twice.
  auto parent = At("parent", {0, 0, 10});
  parent->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
  parent->GetTransform().SetLocalScale({1, 1, 2});
  auto box = SceneObject::Create("box");
  // With false the box keeps its local position of zero, so it lands on the parent at (0, 0, 10)
  // and takes on its rotation and stretch.
  box->GetTransform().SetParent(&parent->GetTransform(), false);
  box->AddComponent<BoxCollider>()->SetSize({1, 1, 2});

  const auto fromSide = Physics::Raycast(Ray({-10, 0, 10}, {1, 0, 0}));
  ASSERT_TRUE(fromSide);
  EXPECT_NEAR(fromSide->distance, 8.0f, 1e-4f);  // half of 2 x 2 = 2 from the centre
  ExpectNear(fromSide->point, {-2, 0, 10});
  ExpectNear(fromSide->normal, {-1, 0, 0});

  const auto fromFront = Physics::Raycast(kForward);
  ASSERT_TRUE(fromFront);
  // Seen along world z the box shows its local x side, which is 1 long and not stretched, so the
  // face lies at 10 - 0.5 = 9.5.
  EXPECT_NEAR(fromFront->distance, 9.5f, 1e-4f);
  ExpectNear(fromFront->normal, {0, 0, -1});
}

TEST_F(PhysicsTest, SpheresStayRoundAndPlanesFaceUp) {
  auto sphere = At("sphere", {0, 0, 10});
  // The largest component, 3, scales the radius in all directions. The ray runs along z, where the
  // scale is 1, and still meets the sphere at 10 - 3 = 7.
  sphere->GetTransform().SetLocalScale({1, 3, 1});
  sphere->AddComponent<SphereCollider>()->SetRadius(1.0f);
  const auto hit = Physics::Raycast(kForward);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7.0f, 1e-4f);
  ExpectNear(hit->normal, {0, 0, -1});
  // Leaves the plane as the only shape for the rays below.
  world->DestroyImmediate(*sphere);

  At("plane", {0, 0, 0})->AddComponent<PlaneCollider>();
  // An empty point stands for a miss. The second ray falls 5 while it moves 5 along z, so it lands
  // on the plane's centre.
  struct Case {
    Ray ray;
    std::optional<Vector3> point;
  } cases[] = {
      {Ray({1, 5, 2}, {0, -1, 0}), Vector3(1, 0, 2)},
      {Ray({0, 5, -5}, {0, -1, 1}), Vector3(0, 0, 0)},
      {Ray({1, -5, 2}, {0, 1, 0}), std::nullopt},  // from below
      {Ray({6, 5, 0}, {0, -1, 0}), std::nullopt},  // beside its 10 x 10
      {Ray({0, 5, 0}, {1, 0, 0}), std::nullopt},   // parallel
  };
  for (const Case& c : cases) {
    const auto onPlane = Physics::Raycast(c.ray);
    // The assertion ends the test on a mismatch, so c.point holds a value wherever it is
    // dereferenced below.
    ASSERT_EQ(onPlane.has_value(), c.point.has_value());
    if (onPlane) {
      ExpectNear(onPlane->point, *c.point);
      ExpectNear(onPlane->normal, {0, 1, 0});
    }
  }
}

TEST_F(PhysicsTest, LayersHaveTheirNamesAndProjectLayersCanBeNamed) {
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), kUiLayer);
  // This name is free until Define gives it to layer 31 below; unknown and empty names both give
  // -1.
  EXPECT_EQ(LayerMask::NameToLayer("RTS Terrain"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(0), "Default");
  EXPECT_EQ(LayerMask::LayerToName(40), "");

  auto& names = world->Service<LayerNames>();
  // A built-in layer keeps its name, and 32 lies past the last bit of a 32-bit mask, so both calls
  // are refused. 31 is the highest layer that can be named.
  EXPECT_FALSE(names.Define(kIgnoreRaycastLayer, "Mine"));
  EXPECT_FALSE(names.Define(32, "Mine"));
  EXPECT_TRUE(names.Define(31, "RTS Terrain"));
  EXPECT_EQ(LayerMask::NameToLayer("RTS Terrain"), 31);
  // The unknown name adds no bit and does not spoil the others. The expected value is built
  // unsigned because bit 31 is the sign bit of an int.
  EXPECT_EQ(LayerMask::GetMask({"RTS Terrain", "Water", "nothing"}),
            static_cast<int>(1u << 31 | 1u << kWaterLayer));
  EXPECT_TRUE(LayerMask::Contains(LayerMask::GetMask({"RTS Terrain"}), 31));
  EXPECT_FALSE(LayerMask::Contains(LayerMask::kDefaultRaycastLayers, kIgnoreRaycastLayer));
}

class PhysicsBindings : public testing::LuaTest {
 protected:
  // Members are built before the constructor body runs, so the world already exists when the
  // bindings are added.
  PhysicsBindings() { Bind(&AddPhysicsLuaBindings); }

  testing::TestWorld world;
};

// The ray's direction has length 2, yet the distance expected is 4 - 0.5 = 3.5 world units, not
// 1.75. The second cast stops at 1, short of the wall, and the third asks only for a layer the
// wall is not on.
TEST_F(PhysicsBindings, LuaCastsRaysByLayerName) {
  At("wall", {0, 0, 4})->AddComponent<BoxCollider>();
  // An empty result means that the script ran without an error. Names assigned without "local"
  // become globals, which Eval reads afterwards.
  ASSERT_EQ(Run(R"(
    local E = Shell.Engine
    local ray = E.Ray.New(E.Vector3.New(0, 0, 0), E.Vector3.New(0, 0, 2))
    local hit = E.Physics.Raycast(ray)
    name = hit.collider:GetSceneObject().Name
    distance = hit.distance
    short = E.Physics.Raycast(ray, 1)
    masked = E.Physics.Raycast(ray, 100, E.LayerMask.GetMask("Water"))
    ignore = E.LayerMask.NameToLayer("Ignore Raycast")
  )"),
            "");
  EXPECT_EQ(Eval<std::string>("name"), "wall");
  EXPECT_NEAR(Eval<double>("distance"), 3.5, 1e-5);
  // A cast that misses reaches Lua as nil.
  EXPECT_TRUE(Eval<bool>("short == nil and masked == nil"));
  EXPECT_EQ(Eval<int>("ignore"), 2);
}

}  // namespace
}  // namespace engine
