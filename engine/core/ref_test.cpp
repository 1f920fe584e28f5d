#include "engine/core/ref.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

TEST(Ref, IsNullOnceItsObjectIsDestroyedAndThrowsInsteadOfTouchingIt) {
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  Ref<SceneObject> copy = object;
  Ref<Transform> transform(&object->GetTransform());
  EXPECT_TRUE(copy == object);
  EXPECT_FALSE(copy == nullptr);

  world->DestroyImmediate(*object);
  EXPECT_TRUE(copy == nullptr);
  EXPECT_TRUE(transform == nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  try {
    (void)copy->Name();
    FAIL() << "dereferencing a destroyed object must throw";
  } catch (const MissingObjectError& error) {
    EXPECT_STREQ(error.what(),
                 "The object of type 'SceneObject' has been destroyed but you are still trying "
                 "to access it.");
  }
  Ref<SceneObject> unset;
  EXPECT_THROW((void)unset->Name(), MissingObjectError);
}

TEST(Ref, ConvertsToBasesAndCastsToDerivedTypes) {
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  Ref<test::Recorder> recorder = object->AddComponent<test::Recorder>();
  Ref<Component> asComponent = recorder;
  EXPECT_TRUE(asComponent.As<test::Recorder>() == recorder);
  EXPECT_TRUE(asComponent.As<Transform>() == nullptr);
  EXPECT_EQ(std::hash<Ref<Component>>()(asComponent), std::hash<Ref<Component>>()(recorder));
}

TEST(Ref, EqualityIsIdentitySoDestroyedObjectsKeepTheirPlaceInHashedContainers) {
  testing::TestWorld world;
  auto first = SceneObject::Create("first");
  auto second = SceneObject::Create("second");
  Ref<SceneObject> heldFirst = first;
  std::unordered_set<Ref<SceneObject>> held{first, second};
  world->DestroyImmediate(*first);
  world->DestroyImmediate(*second);

  EXPECT_TRUE(heldFirst == first);
  EXPECT_EQ(std::hash<Ref<SceneObject>>()(heldFirst), std::hash<Ref<SceneObject>>()(first));
  EXPECT_FALSE(first == second);
  EXPECT_TRUE(first == nullptr);
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(held.erase(heldFirst), 1u);
  EXPECT_EQ(held.count(second), 1u);
}

// Once an object's memory is freed, a later object can be made at the same address; a Ref kept
// for the first must not take the second for its object. An owner of its own over the same
// address stands for that later object here.
TEST(Ref, ALaterObjectAtTheSameAddressIsAnotherObject) {
  testing::TestWorld world;
  Ref<SceneObject> first = SceneObject::Create("first");
  const std::shared_ptr<SceneObject> sameAddress(std::make_shared<int>(0), first.Get());
  const Ref<SceneObject> later(sameAddress);
  EXPECT_FALSE(first == later);
  EXPECT_EQ(std::hash<Ref<SceneObject>>()(first), std::hash<Ref<SceneObject>>()(later));
  std::unordered_set<Ref<SceneObject>> held{first};
  EXPECT_EQ(held.count(later), 0u);
}

}  // namespace
}  // namespace engine
