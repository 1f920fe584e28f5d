// The resource manager's synchronous loads and load routines on packed content.
#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/coroutine_controller.h"
#include "testing/files.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

using engine::LogType;
using engine::Object;
using engine::Ref;
using engine::SceneObject;

// Checks the catalog-backed loads on a packed text asset, a packed prefab and a key that does not
// exist. Calls that finish at once are checked directly, while routines are started on the
// CoroutineController and the world is stepped until they deliver. The tests also follow where
// handles are recorded, because unloading a key or referrer is what releases assets and destroys
// copies.
constexpr const char* kText = "Assets/Text/Hello.txt";
constexpr const char* kPrefab = "Assets/UI/Panel.prefab";
constexpr const char* kMissing = "Assets/Missing.txt";

class ResManagerSyncTest : public ::testing::Test {
 protected:
  ResManagerSyncTest() {
    const auto source = world.Root() / "source";
    testing::WriteText(source / kText, "hello");
    testing::WriteText(source / kPrefab, R"({"name": "Panel", "components": [], "children": []})");
    testing::PackSourceAsApplication(world);
    Common::Extend::CatalogEx::Init();
  }

  ResManager& manager() { return ResManager::Instance(); }
  std::size_t Recorded(const Referrer& referrer) {
    // Uses find because operator[] would insert an entry for an unknown referrer and disturb the
    // checks for an empty map.
    auto found = manager().m_dictObjectAssets.find(referrer);
    return found == manager().m_dictObjectAssets.end() ? 0 : found->second.size();
  }
  void Run(engine::Routine routine) {
    CoroutineController::Instance().StartRoutine(std::move(routine));
  }

  testing::TestWorld world;
};

TEST_F(ResManagerSyncTest, LoadsInsideTheCallUnderTheKeyItself) {
  auto text = manager().ALoadSyncEx<engine::TextAsset>(kText);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "hello");
  EXPECT_EQ(Recorded(kText), 1u);
  // A copy taken before the unload, so that the handle can still be asked afterwards whether it is
  // valid.
  const auto handle = manager().m_dictObjectAssets[kText].List()[0];
  manager().AUnload(kText);
  EXPECT_FALSE(handle.IsValid());

  EXPECT_EQ(manager().ALoadSyncEx<engine::TextAsset>(kMissing), nullptr);
  // A failed load must leave no entry behind under its key.
  EXPECT_EQ(Recorded(kMissing), 0u);
}

TEST_F(ResManagerSyncTest, CopiesUnderAParentAndUnloadingTheKeyDestroysEveryCopy) {
  Ref<SceneObject> parent = SceneObject::Create("Parent");
  std::vector<Ref<SceneObject>> copies;
  for (int i = 0; i < 3; ++i)
    copies.push_back(manager().AInstantiateSyncEx(kPrefab, &parent->GetTransform()));
  for (const auto& copy : copies) {
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetTransform().GetParent().Get(), &parent->GetTransform());
  }
  EXPECT_EQ(parent->GetTransform().ChildCount(), 3);
  // Each copy has its own handle, and all three are recorded under the prefab's key.
  EXPECT_EQ(Recorded(kPrefab), 3u);

  manager().AUnload(kPrefab);
  // The copies are checked after a frame, which gives their destruction time to take effect.
  world.Step();
  for (const auto& copy : copies) EXPECT_TRUE(copy == nullptr);
  EXPECT_FALSE(manager().AInstantiateSyncEx(kMissing));
}

TEST_F(ResManagerSyncTest, LoadRoutinesHandTheResultToTheCallbackAndRecordTheirHandles) {
  std::vector<Ref<Object>> loaded, instances;
  bool missingCalled = false;
  Ref<Object> missing;
  Run(manager().ALoadSync(
      kText, [&](Ref<Object> object) { loaded.push_back(object); }, "R"));
  Run(manager().AInstantiateSync(
      kPrefab, [&](Ref<Object> object) { instances.push_back(object); }, "R"));
  Run(manager().ALoadSync(kMissing,
                          [&](Ref<Object> object) {
                            missingCalled = true;
                            missing = object;
                          },
                          {}));
  // Waits for the failed load as well as the instance; without its callback the test would not get
  // past this point successfully.
  EXPECT_TRUE(world.StepUntil([&] { return missingCalled && !instances.empty(); }));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->Name(), kText);
  ASSERT_TRUE(instances[0]);
  EXPECT_TRUE(missing == nullptr);  // a failed load still ends its waiting
  // The text and the prefab instance share the referrer "R".
  EXPECT_EQ(Recorded("R"), 2u);
  // The routine records its handle before the result is known, so the failed load is counted too.
  EXPECT_EQ(manager().m_listGlobalAssets.size(), 1u);

  manager().AUnload("R");
  world.Step();
  // Unloading the referrer destroys the instance made under it, not just the loaded asset.
  EXPECT_TRUE(instances[0] == nullptr);
}

TEST_F(ResManagerSyncTest, InstantiateObjectSyncHandsTheCallerACopyThatOutlivesTheLoad) {
  std::vector<Ref<Object>> copies;
  auto collect = [&](Ref<Object> object) { copies.push_back(object); };
  Run(manager().AInstantiateObjectSync(kPrefab, collect));
  Run(manager().AInstantiateObjectSync(kMissing, collect));
  // The text loads but is not a scene object, so it fails at the copying step, while the missing
  // key fails before it. Each has its own error message.
  Run(manager().AInstantiateObjectSync(kText, collect));
  // A fixed number of frames, because two of the three callbacks never come and cannot be waited
  // for.
  world.Step(5);
  ASSERT_EQ(copies.size(), 1u);
  auto copy = copies[0].Lock();
  ASSERT_TRUE(copy);
  // The copy must live in an ordinary scene, not in one that holds prefab templates.
  EXPECT_FALSE(dynamic_cast<SceneObject&>(*copy).GetScene().HoldsTemplates());
  EXPECT_TRUE(world.Logged(LogType::Error, "Error: null Instantiate _obj"));
  EXPECT_TRUE(world.Logged(LogType::Error, "Error: null Instantiate _retObj"));
  // This routine releases its handle itself, so neither store may hold an entry, and the copy
  // belongs to the caller.
  EXPECT_TRUE(manager().m_listGlobalAssets.empty());
  EXPECT_TRUE(manager().m_dictObjectAssets.empty());
}

}  // namespace
}  // namespace Common::Utils
