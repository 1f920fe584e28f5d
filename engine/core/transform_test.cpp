#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "testing/test_world.h"

namespace engine {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class TransformTest : public ::testing::Test {
 protected:
  TransformTest() {
    parent = SceneObject::Create("parent");
    child = SceneObject::Create("child");
    Transform& p = parent->GetTransform();
    p.SetPosition({10, 0, 0});
    p.SetRotation(Quaternion::Euler(0, 90, 0));
    p.SetLocalScale({2, 2, 2});
  }

  testing::TestWorld world;
  Ref<SceneObject> parent;
  Ref<SceneObject> child;
};

TEST_F(TransformTest, ParentingKeepsTheWorldPlacementOnlyWhenAsked) {
  Transform& c = child->GetTransform();
  c.SetPosition({10, 0, 4});
  ASSERT_TRUE(c.SetParent(&parent->GetTransform(), true));
  ExpectNear(c.Position(), {10, 0, 4});
  ExpectNear(c.LocalPosition(), {-2, 0, 0});  // parent yaw 90: its +X points along world -Z
  ExpectNear(c.LocalScale(), {0.5f, 0.5f, 0.5f});
  ExpectNear(c.Forward(), {0, 0, 1});

  auto other = SceneObject::Create("other");
  Transform& o = other->GetTransform();
  o.SetLocalPosition({0, 0, 1});
  o.SetParent(&parent->GetTransform(), false);
  ExpectNear(o.LocalPosition(), {0, 0, 1});
  ExpectNear(o.Position(), {12, 0, 0});  // local forward of the parent is world +X, scaled by 2
  ExpectNear(o.Forward(), {1, 0, 0});
  ExpectNear(o.Right(), {0, 0, -1});
  ExpectNear(o.Up(), {0, 1, 0});
}

TEST_F(TransformTest, WorldToLocalInvertsLocalToWorldThroughTheHierarchy) {
  Transform& c = child->GetTransform();
  c.SetParent(&parent->GetTransform(), false);
  c.SetLocalPosition({1, 2, 3});
  c.SetLocalRotation(Quaternion::Euler(30, 0, 10));
  for (const Vector3& point : {Vector3(0, 0, 0), Vector3(1, -2, 5), Vector3(-3, 4, 0.5f)}) {
    ExpectNear(c.InverseTransformPoint(c.TransformPoint(point)), point);
  }
  ExpectNear(c.TransformPoint({0, 0, 0}), c.Position());
  ExpectNear(c.InverseTransformDirection(c.TransformDirection({0, 1, 0})), {0, 1, 0});
}

TEST_F(TransformTest, EulerAnglesRoundTripAndUnparentingKeepsTheRotation) {
  Transform& c = child->GetTransform();
  c.SetParent(&parent->GetTransform(), false);
  c.SetLocalEulerAngles({0, 45, 0});
  ExpectNear(c.EulerAngles(), {0, 135, 0});
  c.SetParent(nullptr, true);
  ExpectNear(c.EulerAngles(), {0, 135, 0});
  EXPECT_TRUE(c.GetParent() == nullptr);
  EXPECT_EQ(&child->GetScene(), &world->GetScenes().ActiveScene());
}

TEST_F(TransformTest, ChildrenAreOrderedAndFoundByNameOrPath) {
  Transform& p = parent->GetTransform();
  child->GetTransform().SetParent(&p);
  auto second = SceneObject::Create("second");
  second->GetTransform().SetParent(&p);
  auto grandchild = SceneObject::Create("grandchild");
  grandchild->GetTransform().SetParent(&second->GetTransform());

  EXPECT_EQ(p.ChildCount(), 2);
  EXPECT_EQ(&p.GetChild(1), &second->GetTransform());
  EXPECT_THROW(p.GetChild(2), std::out_of_range);
  EXPECT_TRUE(p.Find("second/grandchild") == Ref<Transform>(&grandchild->GetTransform()));
  EXPECT_TRUE(p.Find("grandchild") == nullptr);
  EXPECT_TRUE(p.Find("second/") == Ref<Transform>(&second->GetTransform()));

  second->GetTransform().SetAsFirstSibling();
  EXPECT_EQ(second->GetTransform().GetSiblingIndex(), 0);
  EXPECT_EQ(child->GetTransform().GetSiblingIndex(), 1);
}

TEST_F(TransformTest, RefusesAParentInsideItsOwnSubtree) {
  child->GetTransform().SetParent(&parent->GetTransform());
  EXPECT_FALSE(parent->GetTransform().SetParent(&child->GetTransform()));
  EXPECT_FALSE(parent->GetTransform().SetParent(&parent->GetTransform()));
  EXPECT_TRUE(parent->GetTransform().GetParent() == nullptr);
  EXPECT_EQ(world.Messages(LogType::Error).size(), 2u);
}

}  // namespace
}  // namespace engine
