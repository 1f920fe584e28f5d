// Run-time objects that only handles point at stay until they are destroyed.
#include "engine/core/kept_objects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class Thing : public Object {
 public:
  explicit Thing(std::string name) : Object(std::move(name)) {}
};

TEST(KeptObjects, AKeptObjectLivesWithoutOwnersUntilItIsDestroyed) {
  testing::TestWorld world;
  Ref<Thing> kept(KeepUntilDestroyed(std::make_shared<Thing>("kept")));
  Ref<Thing> loose(std::make_shared<Thing>("loose"));
  EXPECT_EQ(loose, nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Name(), "kept");

  world->Destroy(*kept);
  world.Step();
  EXPECT_EQ(kept, nullptr);
  KeepUntilDestroyed(std::make_shared<Thing>("next"));
  EXPECT_EQ(kept.Allocation(), nullptr);  // let go of
}

}  // namespace
}  // namespace engine
