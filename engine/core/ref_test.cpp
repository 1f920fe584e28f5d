#include "engine/core/ref.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/test_recorder.h"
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

}  // namespace
}  // namespace engine
