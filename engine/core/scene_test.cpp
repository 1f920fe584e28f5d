#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include "engine/core/component_factory.h"
#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using test::Recorder;

Ref<SceneObject> Child(const char* name, Ref<SceneObject> parent) {
  auto child = SceneObject::Create(name);
  child->GetTransform().SetParent(&parent->GetTransform(), false);
  return child;
}

class Special : public Recorder {
  ENGINE_COMPONENT(Special)
};

TEST(SceneQueries, FindSeesOnlyActiveObjectsByNameOrPath) {
  testing::TestWorld world;
  auto root = SceneObject::Create("root");
  auto middle = Child("middle", root);
  auto leaf = Child("leaf", middle);
  auto hidden = Child("hidden", root);
  hidden->SetActive(false);

  EXPECT_TRUE(SceneObject::Find("leaf") == leaf);
  EXPECT_TRUE(SceneObject::Find("root/middle/leaf") == leaf);
  EXPECT_TRUE(SceneObject::Find("/root/middle") == middle);
  EXPECT_TRUE(SceneObject::Find("hidden") == nullptr);
  EXPECT_TRUE(SceneObject::Find("middle/leaf") == nullptr);
  EXPECT_TRUE(SceneObject::Find("missing") == nullptr);
  EXPECT_TRUE(root->GetTransform().Find("hidden") == Ref<Transform>(&hidden->GetTransform()));
}

TEST(SceneQueries, ComponentsByTypeMatchDerivedTypesAndByNameMatchExactly) {
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  auto special = object->AddComponent<Special>();
  auto plain = object->AddComponent<Recorder>();

  EXPECT_TRUE(object->GetComponent<Recorder>() == special);
  EXPECT_EQ(object->GetComponents<Recorder>().size(), 2u);
  EXPECT_TRUE(object->GetComponent("Recorder") == plain);
  EXPECT_TRUE(object->GetComponent("Special") == special);
  EXPECT_TRUE(object->GetComponent("Transform") == Ref<Transform>(&object->GetTransform()));
  EXPECT_TRUE(object->GetComponent("Missing") == nullptr);
}

TEST(SceneQueries, ChildrenAreSearchedSelfFirstDepthFirstSkippingInactiveUnlessAsked) {
  testing::TestWorld world;
  auto root = SceneObject::Create("root");
  auto first = Child("first", root);
  auto deep = Child("deep", first);
  auto second = Child("second", root);
  auto inDeep = deep->AddComponent<Recorder>();
  auto inSecond = second->AddComponent<Recorder>();
  EXPECT_TRUE(root->GetComponentInChildren<Recorder>() == inDeep);

  auto inRoot = root->AddComponent<Recorder>();
  EXPECT_TRUE(root->GetComponentInChildren<Recorder>() == inRoot);

  first->SetActive(false);
  auto active = root->GetComponentsInChildren<Recorder>();
  ASSERT_EQ(active.size(), 2u);
  EXPECT_TRUE(active[0] == inRoot);
  EXPECT_TRUE(active[1] == inSecond);
  auto all = root->GetComponentsInChildren<Recorder>(true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all[1] == inDeep);
}

TEST(SceneLoading, SingleLoadReplacesScenesButKeepsMarkedObjects) {
  testing::TestWorld world;
  SceneManager& scenes = world->GetScenes();
  scenes.RegisterScene("Battle", [] { SceneObject::Create("battle root"); });
  scenes.RegisterScene("Overlay", [] { SceneObject::Create("overlay root"); });
  auto dropped = SceneObject::Create("dropped");
  auto kept = SceneObject::Create("kept");
  scenes.KeepAcrossSceneLoads(*kept);
  EXPECT_TRUE(kept->KeptAcrossSceneLoads());

  ASSERT_TRUE(scenes.LoadScene("Battle"));
  EXPECT_TRUE(dropped);  // loads take effect at the end of the frame
  world.Step();
  EXPECT_FALSE(dropped);
  EXPECT_TRUE(kept);
  EXPECT_EQ(scenes.ActiveScene().Name(), "Battle");
  EXPECT_TRUE(SceneObject::Find("battle root"));

  scenes.LoadScene("Overlay", LoadSceneMode::Additive);
  world.Step();
  EXPECT_EQ(scenes.ActiveScene().Name(), "Battle");
  EXPECT_TRUE(SceneObject::Find("battle root"));
  EXPECT_EQ(scenes.GetSceneByName("Overlay")->RootCount(), 1u);

  scenes.UnloadScene("Overlay");
  world.Step();
  EXPECT_EQ(scenes.GetSceneByName("Overlay"), nullptr);
  EXPECT_FALSE(SceneObject::Find("overlay root"));
}

TEST(SceneLoading, AnUnknownSceneIsRefusedWithAnError) {
  testing::TestWorld world;
  EXPECT_FALSE(world->GetScenes().LoadScene("Nowhere"));
  EXPECT_TRUE(world.Logged(LogType::Error,
                           "Scene 'Nowhere' couldn't be loaded because it is not registered."));
}

class Linked : public Behaviour {
  ENGINE_COMPONENT(Linked)

 public:
  int count = 0;
  std::string label;
  Ref<SceneObject> target;
  Ref<Linked> peer;
  int awakeCalls = 0;
  int unserialized = 0;

  void Fields(FieldSink& sink) override {
    Behaviour::Fields(sink);
    sink("count", count);
    sink("label", label);
    sink("target", target);
    sink("peer", peer);
  }

 protected:
  void Awake() override { ++awakeCalls; }
};

TEST(Instantiate, CopiesTheSubtreeWithFieldsAndPointsInnerReferencesAtTheCopies) {
  testing::TestWorld world;
  auto outside = SceneObject::Create("outside");
  auto original = SceneObject::Create("unit");
  original->SetTag("Enemy");
  original->GetTransform().SetPosition({1, 2, 3});
  auto child = Child("child", original);
  child->SetActive(false);
  auto linked = original->AddComponent<Linked>();
  auto childLinked = child->AddComponent<Linked>();
  linked->count = 7;
  linked->label = "seven";
  linked->target = outside;
  linked->peer = childLinked;
  linked->unserialized = 5;
  linked->SetEnabled(false);
  childLinked->target = original;

  auto copy = SceneObject::Instantiate(*original);
  EXPECT_EQ(copy->Name(), "unit(Clone)");
  EXPECT_EQ(copy->Tag(), "Enemy");
  EXPECT_EQ(copy->GetTransform().Position(), Vector3(1, 2, 3));
  auto copied = copy->GetComponent<Linked>();
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied == linked);
  EXPECT_EQ(copied->count, 7);
  EXPECT_EQ(copied->label, "seven");
  EXPECT_EQ(copied->unserialized, 0);
  EXPECT_FALSE(copied->Enabled());
  EXPECT_EQ(copied->awakeCalls, 1);
  EXPECT_TRUE(copied->target == outside);

  auto copiedChild = copy->GetTransform().Find("child");
  ASSERT_TRUE(copiedChild);
  EXPECT_EQ(copiedChild->GetSceneObject().Name(), "child");
  EXPECT_FALSE(copiedChild->GetSceneObject().ActiveSelf());
  auto copiedChildLinked = copiedChild->GetSceneObject().GetComponent<Linked>();
  EXPECT_TRUE(copied->peer == copiedChildLinked);
  EXPECT_TRUE(copiedChildLinked->target == copy);
  EXPECT_EQ(copiedChildLinked->awakeCalls, 0);  // inactive: created on activation
}

TEST(Templates, StayInertUntilCopiedAndComponentsCanBeAddedByTypeName) {
  testing::TestWorld world;
  world->Service<ComponentFactory>().Register<Linked>();
  auto prefab = SceneObject::CreateTemplate("Unit");
  auto added = prefab->AddComponent("Linked");
  ASSERT_TRUE(added);
  auto linked = added.As<Linked>();
  linked->count = 3;
  EXPECT_FALSE(prefab->ActiveInHierarchy());
  EXPECT_TRUE(prefab->ActiveSelf());
  EXPECT_EQ(linked->awakeCalls, 0);
  EXPECT_TRUE(SceneObject::Find("Unit") == nullptr);
  EXPECT_TRUE(world->GetScenes().AllRootObjects().empty());

  auto copy = SceneObject::Instantiate(*prefab);
  EXPECT_TRUE(copy->ActiveInHierarchy());
  EXPECT_EQ(copy->GetComponent<Linked>()->awakeCalls, 1);
  EXPECT_EQ(copy->GetComponent<Linked>()->count, 3);
  EXPECT_EQ(&copy->GetScene(), &world->GetScenes().ActiveScene());

  EXPECT_FALSE(prefab->AddComponent("Unknown"));
  EXPECT_FALSE(prefab->AddComponent("Transform"));
  EXPECT_EQ(world.Messages(LogType::Error).size(), 2u);
}

}  // namespace
}  // namespace engine
