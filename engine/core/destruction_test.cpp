/*
 * Exercises destruction while user code interferes with it: moments that add components, move
 * objects to another parent or destroy their own object. A Reactor runs a reaction supplied by the
 * test from inside its moments, while journals record which moments ran. The tests then check that
 * nothing destroyed stays reachable and that the moments balance. The last test covers deferred
 * destruction, which waits for the end of the frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using test::Recorder;
using Journal = std::vector<std::string>;

// A behaviour whose moments run a test's reaction. The reaction runs last, from a copy, so it
// may destroy this behaviour.
class Reactor : public Behaviour {
  ENGINE_COMPONENT(Reactor)

 public:
  using Reaction = std::function<void(Reactor&)>;
  Journal* journal = nullptr;
  Reaction onEnable, onDisable, onDestroy;

  // Gives the slot itself, so a test can assign to it. Any name other than the first two selects
  // onDestroy.
  Reaction& On(const std::string& moment) {
    return moment == "OnEnable" ? onEnable : moment == "OnDisable" ? onDisable : onDestroy;
  }

 protected:
  void OnEnable() override { React("OnEnable", onEnable); }
  void OnDisable() override { React("OnDisable", onDisable); }
  void OnDestroy() override { React("OnDestroy", onDestroy); }

 private:
  void React(const char* moment, const Reaction& reaction) {
    // Noted before the reaction runs, so moments caused by the reaction appear after this one.
    if (journal) journal->push_back(moment);
    // The copy keeps the callable alive if the reaction destroys this behaviour and its members
    // with it. An empty reaction is skipped.
    if (Reaction run = reaction) run(*this);
  }
};

int Count(const Journal& journal, const std::string& entry) {
  return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

TEST(Destruction, AComponentAddedWhileItsObjectIsDestroyedGoesWithIt) {
  for (const char* moment : {"OnDisable", "OnDestroy"}) {
    SCOPED_TRACE(moment);
    Journal journal;  // outlives the world, whose shutdown still reports
    testing::TestWorld world;
    auto object = SceneObject::Create("dying");
    auto reactor = object->AddComponent<Reactor>();
    object->AddComponent<Recorder>();  // components after the reacting one
    object->AddComponent<Recorder>();
    Ref<Recorder> added;
    reactor->On(moment) = [&](Reactor& self) {
      // A Ref reads as false when it is empty or its object is destroyed, so nothing is added
      // while the earlier addition is still alive.
      if (!added) added = self.GetSceneObject().AddComponent<Recorder>(&journal, "added");
    };

    world->DestroyImmediate(*object);
    EXPECT_FALSE(added);
    // Whatever it received, it must have been taken down again.
    EXPECT_EQ(Count(journal, "added:OnEnable"), Count(journal, "added:OnDisable"));
    // Only the balance is fixed: 0 and 0 is as good as 1 and 1, so the new component may be
    // refused its moments but not left half set up.
    EXPECT_EQ(Count(journal, "added:Awake"), Count(journal, "added:OnDestroy"));
  }
}

TEST(Destruction, ReparentingDuringDestructionLeavesNoDestroyedObjectInAHierarchy) {
  for (bool toRoot : {true, false}) {
    SCOPED_TRACE(toRoot ? "to the root" : "to a pool");
    testing::TestWorld world;
    auto pool = SceneObject::Create("pool");
    auto parent = SceneObject::Create("parent");
    auto child = SceneObject::Create("child");
    child->GetTransform().SetParent(&parent->GetTransform());
    // An object that returns itself to a pool when it is switched off.
    child->AddComponent<Reactor>()->onDisable = [&, toRoot](Reactor& self) {
      // Runs while the parent is being destroyed, so the child leaves the hierarchy that is being
      // taken down. A null parent makes it a root.
      self.GetTransform().SetParent(toRoot ? nullptr : &pool->GetTransform());
    };

    world->DestroyImmediate(*parent);
    // A child that escaped may live on or be destroyed, but if it is destroyed it must not be
    // listed among the roots or under the pool.
    for (const Ref<SceneObject>& root : world->GetScenes().ActiveScene().GetRootObjects()) {
      EXPECT_TRUE(root) << "a destroyed object is still a root";
    }
    for (int i = 0; i < pool->GetTransform().ChildCount(); ++i) {
      EXPECT_FALSE(pool->GetTransform().GetChild(i).GetSceneObject().IsDestroyed())
          << "a destroyed object is still a child";
    }
    // A name that no object has, so no match can end the search early.
    EXPECT_NO_THROW(SceneObject::Find("missing"));
  }
}

TEST(Destruction, AMomentThatImmediatelyDestroysItsOwnObjectIsSafe) {
  struct Case {
    const char* name;
    const char* reactingMoment;
    std::function<void(World&, Reactor&)> trigger;
  };
  const std::vector<Case> cases = {
      {"destroying the component", "OnDestroy",
       [](World& world, Reactor& reactor) { world.DestroyImmediate(reactor); }},
      {"enabling the component", "OnEnable",
       [](World&, Reactor& reactor) {
         // Switched off first, because SetEnabled returns at once when the value does not change
         // and OnEnable would not run.
         reactor.SetEnabled(false);
         reactor.SetEnabled(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journal journal;  // outlives the world, whose shutdown still reports
    testing::TestWorld world;
    auto object = SceneObject::Create("a");
    auto reactor = object->AddComponent<Reactor>();
    reactor->journal = &journal;
    int reactions = 0;
    reactor->On(c.reactingMoment) = [&](Reactor& self) {
      // Only the first reaction destroys the object, so a repeated moment cannot start the
      // destruction again; the journal would still show the repeat.
      if (reactions++ == 0) self.GetWorld().DestroyImmediate(self.GetSceneObject());
    };

    c.trigger(world.World(), *reactor);
    EXPECT_FALSE(object);
    // In the first case the object is destroyed from within the component's own OnDestroy, and
    // that must not run the moment a second time.
    EXPECT_EQ(Count(journal, "OnDestroy"), 1);
  }
}

TEST(Destruction, AnObjectAwaitsItsDeferredDestructionWithItsSubtree) {
  testing::TestWorld world;
  auto parent = SceneObject::Create("parent");
  auto child = SceneObject::Create("child");
  auto sibling = SceneObject::Create("sibling");
  child->GetTransform().SetParent(&parent->GetTransform());
  world->Destroy(*parent);
  EXPECT_TRUE(parent->DestroyPending());
  // The request marks only the object it was made for. The child is reported by
  // AwaitingDestruction, because its parent is going.
  EXPECT_FALSE(child->DestroyPending());
  EXPECT_TRUE(parent->AwaitingDestruction());
  EXPECT_TRUE(child->AwaitingDestruction());
  EXPECT_FALSE(sibling->AwaitingDestruction());
  // Usable until the frame ends, then gone.
  EXPECT_TRUE(parent);
  // Finishes the frame, which carries out the deferred destruction of the parent and, with it, the
  // child.
  world.Step();
  EXPECT_FALSE(parent);
  EXPECT_FALSE(child);
  EXPECT_FALSE(sibling->AwaitingDestruction());
}

}  // namespace
}  // namespace engine
