/*
 * Exercises ResManager against an in-memory provider and checks its reference counts, queue,
 * recorded handles and callback delivery. The fixture registers the provider and its locations
 * with the test world's catalog before a test body runs. Requests that go through a record wait in
 * WaitPool; Frame pumps that queue and then steps the world, after which waiting callbacks have
 * run. The tests compare what the callbacks collected with the manager's tables and with the
 * provider's counts of provides and releases.
 */
#include "shell/content/res_manager.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/content/resource_locator.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "testing/test_world.h"

namespace {

using Common::Utils::AddressableAssetInfo;
using Common::Utils::CopyCallback;
using Common::Utils::HandleCallback;
using Common::Utils::Referrer;
using Common::Utils::ResManager;
using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;
using engine::LogType;
using engine::Object;
using engine::Ref;
using engine::SceneObject;

constexpr const char* kText = "Assets/Text/Hello.txt";
constexpr const char* kPrefab = "Assets/Prefabs/Unit.prefab";
constexpr const char* kMissing = "Assets/Missing.txt";
// More texts, for tests that tell releases apart.
constexpr const char* kTexts[] = {"Assets/Text/One.txt", "Assets/Text/Two.txt",
                                  "Assets/Text/Three.txt", "Assets/Text/Four.txt"};

// Texts and template prefabs from memory, named by the location's internal id. A deferred
// provider holds its answers until the test gives them.
class FixtureProvider : public engine::IResourceProvider {
 public:
  // The fixture gives the same id to its locations, which ties them to this provider.
  const std::string& ProviderId() const override { return id_; }
  void Provide(engine::ProvideHandle handle) override {
    ++provided;
    if (deferred) {
      // Keeps a copy of the handle, so the test can complete it later and in an order it chooses.
      pending.push_back(handle);
    } else {
      Answer(handle);
    }
  }
  void Release(const engine::IResourceLocation& location, const std::any&) override {
    ++released;
    // These are internal ids, not keys: a release of kText appears as "Hello", while the kTexts
    // entries appear under their full path because key and id are the same there.
    releasedIds.push_back(location.InternalId());
    // The member is emptied before the call, so a release started by the callback itself does not
    // run it again.
    if (auto callBack = std::exchange(onFirstRelease, nullptr)) callBack();
  }

  // Static, so a test can call it on a pending handle; Provide uses it for immediate answers.
  static void Answer(const engine::ProvideHandle& handle) {
    const engine::IResourceLocation& location = handle.Location();
    const std::string& name = location.InternalId();
    std::shared_ptr<Object> asset;
    // The location's type decides the asset: a template object for prefabs, otherwise a text whose
    // bytes are its own name. That is why the text loaded from kText reads "Hello".
    if (location.ResourceType() == engine::ContentCatalog::kSceneObjectType) {
      asset = SceneObject::CreateTemplate(name).Lock();
    } else {
      asset = std::make_shared<engine::TextAsset>(
          name, std::vector<std::uint8_t>(name.begin(), name.end()));
    }
    handle.Complete(asset);
  }

  bool deferred = false;
  std::vector<engine::ProvideHandle> pending;
  int provided = 0;
  int released = 0;
  std::vector<std::string> releasedIds;
  std::function<void()> onFirstRelease;  // runs inside the first release that follows

 private:
  std::string id_ = "Test.FixtureProvider";
};

// gtest builds a new fixture object for each test, so the provider's counters start at zero every
// time.
class ResManagerTest : public ::testing::Test {
 protected:
  // world and provider are declared further down, but as members they are already built when this
  // body runs.
  ResManagerTest() {
    auto& catalog = world->Service<engine::ContentCatalog>();
    catalog.AddProvider(provider);
    auto locations = std::make_shared<engine::ResourceLocationMap>("fixture");
    locations->Add(kText, std::make_shared<engine::ResourceLocation>(
                              kText, "Hello", provider->ProviderId(), "TextAsset"));
    locations->Add(kPrefab, std::make_shared<engine::ResourceLocation>(
                                kPrefab, "Unit", provider->ProviderId(),
                                engine::ContentCatalog::kSceneObjectType));
    for (const char* key : kTexts) {
      locations->Add(key, std::make_shared<engine::ResourceLocation>(
                              key, key, provider->ProviderId(), "TextAsset"));
    }
    catalog.AddResourceLocator(locations);
  }

  static ResManager& Res() { return ResManager::Instance(); }

  // Returns null when the path has no record, so a test can assert that a record is gone. A
  // returned pointer keeps the record alive even after the manager drops it.
  static std::shared_ptr<AddressableAssetInfo> Record(const std::string& path) {
    auto found = Res().m_dictAddressableAssetInfo.find(path);
    return found == Res().m_dictAddressableAssetInfo.end() ? nullptr : found->second;
  }

  static std::vector<AsyncOperationHandle> ListOf(const Common::Utils::RecordedHandles& recorded) {
    return {recorded.List().begin(), recorded.List().end()};
  }
  // A referrer without an entry and one with an empty list both come back as an empty vector, so
  // this cannot tell them apart.
  static std::vector<AsyncOperationHandle> HandlesOf(const Referrer& referrer) {
    auto found = Res().m_dictObjectAssets.find(referrer);
    return found == Res().m_dictObjectAssets.end() ? std::vector<AsyncOperationHandle>()
                                                   : ListOf(found->second);
  }
  static std::vector<AsyncOperationHandle> HandlesOf(AddressableAssetInfo& record) {
    return ListOf(record.Recorded());
  }

  // The vector is captured by reference and must outlive any delivery to the returned callback.
  static HandleCallback Collect(std::vector<AsyncOperationHandle>& into) {
    return [&into](const AsyncOperationHandle& handle) { into.push_back(handle); };
  }
  static CopyCallback Collect(std::vector<Ref<Object>>& into) {
    return [&into](Ref<Object> copy) { into.push_back(copy); };
  }

  // The scheduler's pump, then the frame whose content phase fires the completions.
  void Frame() {
    // Pumping first starts the queued loads, so the step that follows can deliver them in the same
    // frame.
    Res().OnUpdate();
    world.Step();
  }

  testing::TestWorld world;
  std::shared_ptr<FixtureProvider> provider = std::make_shared<FixtureProvider>();
};

TEST_F(ResManagerTest, TwoReferrersOnOnePathShareOneRecordAndEachCallbackRunsOnce) {
  std::vector<AsyncOperationHandle> a;
  std::vector<AsyncOperationHandle> b;
  Res().LuaAPI_ALoadSync(kText, "A", Collect(a));
  Res().LuaAPI_ALoadSync(kText, "B", Collect(b));

  ASSERT_EQ(Res().m_dictAddressableAssetInfo.size(), 1u);
  auto record = Record(kText);
  // Both requests join one record, yet each adds its own queue entry, so the count and the queue
  // length are both 2.
  EXPECT_EQ(record->RefCount(), 2);
  EXPECT_EQ(Res().WaitPool.size(), 2u);

  Frame();
  // A second step without new requests would expose a callback that runs twice.
  world.Step();
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0], record->handler);
  EXPECT_EQ(b[0], record->handler);
  EXPECT_EQ(a[0].ResultAs<engine::TextAsset>()->Text(), "Hello");
  EXPECT_EQ(HandlesOf(*record).size(), 2u);  // one load per queued copy
}

// A release that unloads its referrer again (as a script's clean-up may) must not count that
// referrer's records down a second time: the record another referrer still holds stays loaded.
TEST_F(ResManagerTest, AnUnloadCalledBackFromItsOwnReleaseCountsEachRecordDownOnce) {
  // A's first request, so this text is released first and its release triggers the nested unload.
  Res().LuaAPI_ALoadSync(kTexts[0], "A", nullptr);
  Res().LuaAPI_ALoadSync(kText, "A", nullptr);
  Res().LuaAPI_ALoadSync(kText, "B", nullptr);
  Frame();
  ASSERT_TRUE(Record(kText)->IsDone());
  provider->onFirstRelease = [] { Res().AUnload("A"); };

  Res().AUnload("A");
  EXPECT_EQ(provider->releasedIds, std::vector<std::string>{kTexts[0]});
  ASSERT_NE(Record(kText), nullptr);
  // A and B brought the count to 2. Lowering it once for A leaves 1; a second lowering from the
  // nested unload would leave 0 and release the text B still uses.
  EXPECT_EQ(Record(kText)->RefCount(), 1);

  Res().AUnload("B");
  EXPECT_EQ(provider->releasedIds, (std::vector<std::string>{kTexts[0], "Hello"}));
  EXPECT_EQ(Record(kText), nullptr);
}

TEST_F(ResManagerTest, ADoneRecordAnswersInsideTheRequestWithoutQueueing) {
  Res().LuaAPI_ALoadSync(kText, "A", nullptr);
  Frame();
  ASSERT_TRUE(Record(kText)->IsDone());

  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kText, "B", Collect(got));
  // Checked before any further Frame: the callback has already run inside the request, and nothing
  // was queued.
  EXPECT_EQ(got.size(), 1u);
  EXPECT_TRUE(Res().WaitPool.empty());
  EXPECT_EQ(Record(kText)->RefCount(), 2);
  // Still the single provide from A's load.
  EXPECT_EQ(provider->provided, 1);
}

TEST_F(ResManagerTest, UnloadingTheLastReferrerReleasesTheRecordAndTheNextRequestLoadsAnew) {
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kText, "A", Collect(got));
  Res().LuaAPI_ALoadSync(kText, "B", nullptr);
  Frame();
  // Held here so the record can be inspected after the manager forgets it, and so a new record
  // cannot reuse its address, which the later EXPECT_NE relies on.
  auto first = Record(kText);

  Res().AUnload("A");
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(Record(kText), first);
  EXPECT_TRUE(got[0].IsValid());
  // B still counts, so the first unload only lowers the count from 2 to 1 and the asset stays
  // loaded.
  EXPECT_EQ(provider->released, 0);

  Res().AUnload("B");
  EXPECT_EQ(Record(kText), nullptr);
  EXPECT_FALSE(got[0].IsValid());
  EXPECT_TRUE(HandlesOf(*first).empty());
  // Two requests were queued, but the provider saw one provide for them and therefore one release.
  EXPECT_EQ(provider->released, 1);

  Res().LuaAPI_ALoadSync(kText, "C", nullptr);
  Frame();
  ASSERT_NE(Record(kText), nullptr);
  EXPECT_NE(Record(kText), first);
  EXPECT_TRUE(Record(kText)->IsDone());
  EXPECT_EQ(provider->provided, 2);
}

// Holds back the provider's answers so that two loads of one record are open at once, then
// completes them oldest first.
TEST_F(ResManagerTest, OnlyTheLatestLoadOfARecordDelivers) {
  provider->deferred = true;
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kPrefab, "A", Collect(got));
  Res().OnUpdate();
  // A new type makes the second pump start a load of its own (an instance, not the asset).
  Res().LuaAPI_AInstantiateSync(kPrefab, "B", Collect(got));
  Res().OnUpdate();
  // Two pending provides show that the second request did not reuse the first load.
  ASSERT_EQ(provider->pending.size(), 2u);

  // The older load finishes first. The record's handler already belongs to the newer one, so both
  // callbacks keep waiting.
  FixtureProvider::Answer(provider->pending[0]);
  world.Step();
  EXPECT_TRUE(got.empty());

  FixtureProvider::Answer(provider->pending[1]);
  world.Step();
  // Both callbacks, including A's from the first pump, receive the newer handle.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], Record(kPrefab)->handler);
  EXPECT_EQ(got[1], Record(kPrefab)->handler);
}

TEST_F(ResManagerTest, AReferrerThatRequestedTwiceLowersTheCountByTwo) {
  Res().LuaAPI_ALoadSync(kText, "A", nullptr);
  Res().LuaAPI_ALoadSync(kText, "A", nullptr);
  Res().LuaAPI_ALoadSync(kText, "B", nullptr);
  Frame();
  auto record = Record(kText);
  // The record is listed once per request, so A's unload lowers the count twice, from 3 to 1.
  EXPECT_EQ(Res().m_dictReferAssetInfo.at("A").size(), 2u);

  Res().AUnload("A");
  EXPECT_EQ(record->RefCount(), 1);
  EXPECT_TRUE(record->IsDone());
  EXPECT_EQ(Record(kText), record);
}

TEST_F(ResManagerTest, RequestsWithoutReferrerShareNoReferAndTheirCopiesOutliveItsUnload) {
  std::vector<Ref<Object>> copies;
  Res().AInstantiateObjectAsync(kPrefab, Collect(copies));
  Res().LuaAPI_AInstantiateObjectSync(kPrefab, Collect(copies));
  // Neither call names a referrer, so both requests are filed under the shared StrNoRefer entry.
  EXPECT_EQ(Res().m_dictReferAssetInfo.at(ResManager::StrNoRefer).size(), 2u);
  EXPECT_EQ(Record(kPrefab)->RefCount(), 2);
  Frame();
  ASSERT_EQ(copies.size(), 2u);

  Res().AUnload(ResManager::StrNoRefer);
  // Steps the world so that a copy destroyed along with the unload would show up as null below.
  world.Step();
  EXPECT_EQ(Record(kPrefab), nullptr);
  EXPECT_EQ(provider->released, 1);
  // The copies are objects of their own, so releasing the prefab leaves them alive.
  for (const Ref<Object>& copy : copies) EXPECT_NE(copy, nullptr);
}

TEST_F(ResManagerTest, ThreeWaitingCopyCallbacksReceiveThreeDistinctCopies) {
  std::vector<Ref<Object>> copies;
  // All three requests are made before one pump, so three copy callbacks wait on the same record.
  for (const char* referrer : {"A", "B", "C"}) {
    Res().LuaAPI_AInstantiateObjectASync(kPrefab, referrer, Collect(copies));
  }
  Frame();

  ASSERT_EQ(copies.size(), 3u);
  // The loaded template itself, for checking that no callback was handed the original.
  const Object* prefab = Record(kPrefab)->handler.Result().get();
  std::set<const Object*> distinct;
  for (const Ref<Object>& copy : copies) {
    ASSERT_NE(copy, nullptr);
    distinct.insert(copy.Get());
    EXPECT_NE(copy.Get(), prefab);
    // A copy must stand in an ordinary scene, not in one that holds templates.
    EXPECT_FALSE(copy.As<SceneObject>()->GetScene().HoldsTemplates());
  }
  // Equal addresses collapse in a set, so a size of 3 means three separate objects.
  EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(ResManagerTest, TwoInstantiateRequestsBeforeThePumpMakeTwoInstancesAndShareTheSecond) {
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_AInstantiateSync(kPrefab, "A", Collect(got));
  Res().LuaAPI_AInstantiateSync(kPrefab, "B", Collect(got));
  Frame();

  const std::vector<AsyncOperationHandle> loads = HandlesOf(*Record(kPrefab));
  ASSERT_EQ(loads.size(), 2u);
  ASSERT_EQ(got.size(), 2u);
  // Each queued entry made its own instance, but delivery uses the record's latest handler. Both
  // callbacks therefore get loads[1], and loads[0] reaches neither.
  EXPECT_EQ(got[0], loads[1]);
  EXPECT_EQ(got[1], loads[1]);
  // Held as Ref so that destruction shows: a Ref compares equal to nullptr once its object is
  // destroyed.
  Ref<SceneObject> first(loads[0].ResultAs<SceneObject>());
  Ref<SceneObject> second(loads[1].ResultAs<SceneObject>());
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_FALSE(first == second);

  Res().AUnload("A");
  // The count reaches 0 here and both recorded loads are released, including the instance no
  // callback received.
  Res().AUnload("B");
  world.Step();
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
}

TEST_F(ResManagerTest, UnloadingTheOnlyReferrerWhileQueuedStillLoadsAndDelivers) {
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kText, "A", Collect(got));
  auto record = Record(kText);
  // The record leaves the dictionary at count 0, but its queue entry stays, so the next pump still
  // starts the load.
  Res().AUnload("A");
  EXPECT_EQ(Record(kText), nullptr);
  EXPECT_EQ(record->RefCount(), 0);

  Frame();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].IsDone());
  EXPECT_EQ(HandlesOf(*record).size(), 1u);

  // No referrer is left whose unload could end this load; AUnloadAll still reaches it and
  // invalidates the handle.
  Res().AUnloadAll();
  EXPECT_FALSE(got[0].IsValid());
}

TEST_F(ResManagerTest, TheQueueStartsAtMostAHundredRecordsPerPumpInOrder) {
  // These paths have no location in the catalog. That does not matter here, because the test looks
  // at which loads were started, not at their results.
  auto path = [](int i) { return "Assets/Many/" + std::to_string(i); };
  for (int i = 0; i < 250; ++i) Res().LuaAPI_ALoadSync(path(i), "A", nullptr);

  std::vector<size_t> left;
  for (int call = 0; call < 3; ++call) {
    Res().OnUpdate();
    left.push_back(Res().WaitPool.size());
    if (call == 0) {
      // Indexes 0 to 99 were started by the first pump, which leaves 100 at the front of the
      // queue.
      EXPECT_TRUE(Record(path(99))->handler.IsValid());
      EXPECT_FALSE(Record(path(100))->handler.IsValid());
      EXPECT_EQ(Res().WaitPool.front()->Path(), path(100));
    }
  }
  // 250 less 100 leaves 150, the second pump leaves 50, and the third takes that remainder.
  EXPECT_EQ(left, (std::vector<size_t>{150, 50, 0}));
}

TEST_F(ResManagerTest, AfterUnloadAllAFormerlyLoadedPathIsQueuedAndLoadedAgain) {
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kText, "A", Collect(got));
  Frame();
  auto record = Record(kText);

  Res().AUnloadAll();
  EXPECT_FALSE(record->handler.IsValid());
  EXPECT_TRUE(Res().m_dictObjectAssets.empty());
  EXPECT_TRUE(HandlesOf(*record).empty());
  EXPECT_EQ(provider->released, 1);
  // Unlike an AUnload of the last referrer, AUnloadAll leaves the record in the dictionary, with
  // its count but without a valid handle.
  EXPECT_EQ(Record(kText), record);

  Res().LuaAPI_ALoadSync(kText, "B", Collect(got));
  EXPECT_EQ(got.size(), 1u);
  // With its handle gone the record cannot answer at once, so the request is queued and got still
  // holds only the first delivery.
  EXPECT_EQ(Res().WaitPool.size(), 1u);
  // A's count of 1 survived AUnloadAll, and B adds one.
  EXPECT_EQ(record->RefCount(), 2);
  Frame();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[1].IsDone());
  EXPECT_EQ(provider->provided, 2);
}

TEST_F(ResManagerTest, UnloadAllReleasesInTheOrderReferrersAndRecordsFirstRecordedAHandle) {
  Res().ALoadAsync(kTexts[0], "A");
  Res().LuaAPI_ALoadSync(kTexts[1], "B", nullptr);
  Frame();  // the record of kTexts[1] records its load now, after "A" and before "C"
  Res().ALoadAsync(kTexts[2], "C");
  Res().ALoadAsync(kTexts[3], Referrer());
  Res().ALoadAsync(kText, "A");

  Res().AUnloadAll();
  // A was the first to record a handle, so both of its loads go first, "Hello" included although
  // it was requested last. The record of kTexts[1], then C, then the handle without a referrer
  // follow.
  EXPECT_EQ(provider->releasedIds,
            (std::vector<std::string>{kTexts[0], "Hello", kTexts[1], kTexts[2], kTexts[3]}));
}

TEST_F(ResManagerTest, ARecordNobodyHoldsLivesOnItsLoadUntilUnloadAll) {
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kText, "A", Collect(got));
  // A weak pointer, so the test itself does not keep the record alive.
  const std::weak_ptr<AddressableAssetInfo> record = Record(kText);
  Res().AUnload("A");
  Frame();
  Frame();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].IsDone());
  // The record has count 0 and its callback has been served, yet it is still alive. AUnloadAll is
  // what ends it below.
  EXPECT_FALSE(record.expired());

  Res().AUnloadAll();
  EXPECT_TRUE(record.expired());
  EXPECT_FALSE(got[0].IsValid());
}

TEST_F(ResManagerTest, RequestsWithoutCallbackLoadAndTheOthersAreDelivered) {
  std::vector<AsyncOperationHandle> handles;
  std::vector<Ref<Object>> copies;
  Res().LuaAPI_ALoadSync(kPrefab, "A", nullptr);
  Res().LuaAPI_ALoadSync(kPrefab, "B", Collect(handles));
  Res().LuaAPI_AInstantiateObjectASync(kPrefab, "C", nullptr);
  Res().LuaAPI_AInstantiateObjectASync(kPrefab, "D", Collect(copies));
  // Baseline taken before the pump, when no copy has been made yet.
  const size_t roots = world->GetScenes().ActiveScene().RootCount();
  Frame();

  EXPECT_EQ(handles.size(), 1u);
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_TRUE(Record(kPrefab)->IsDone());
  // Only the copy someone asked for is made.
  EXPECT_EQ(world->GetScenes().ActiveScene().RootCount(), roots + 1);
}

TEST_F(ResManagerTest, ResetEmptiesTheQueueAndALaterRequestQueuesTheRecordAgain) {
  std::vector<AsyncOperationHandle> got;
  Res().LuaAPI_ALoadSync(kText, "A", Collect(got));
  // Reset drops the queued entry but keeps the record, its count and its waiting callback.
  Res().Reset();
  Frame();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(provider->provided, 0);
  EXPECT_EQ(Record(kText)->RefCount(), 1);

  Res().LuaAPI_ALoadSync(kText, "B", Collect(got));
  Frame();
  // A's callback survived the reset, so the load started for B answers both.
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(ResManagerTest, EmptyPathsAreIgnoredAndTheDirectLoadRecordsItsHandle) {
  bool called = false;
  // An empty path ends the request early: no callback, no record, and an invalid handle from the
  // form that returns one.
  Res().ALoadAsync("", "A", [&](const AsyncOperationHandle&) { called = true; });
  Res().AInstantiateAsync("", "A", [&](const AsyncOperationHandle&) { called = true; });
  EXPECT_FALSE(Res().ALoadAsync("", "A").IsValid());
  Frame();
  EXPECT_FALSE(called);
  EXPECT_TRUE(Res().m_dictAddressableAssetInfo.empty());
  EXPECT_TRUE(Res().m_dictObjectAssets.empty());

  // The form without a callback loads directly and returns its handle, bypassing queue and
  // records. The handle is filed under its referrer, or in m_listGlobalAssets when the referrer is
  // empty.
  AsyncOperationHandle owned = Res().ALoadAsync(kText, "A");
  AsyncOperationHandle global = Res().ALoadAsync(kText, Referrer());
  EXPECT_TRUE(Res().WaitPool.empty());
  EXPECT_TRUE(Res().m_dictAddressableAssetInfo.empty());
  // Done without a frame, because the provider answers inside Provide.
  EXPECT_TRUE(owned.IsDone());
  EXPECT_EQ(HandlesOf("A"), std::vector<AsyncOperationHandle>{owned});
  EXPECT_EQ(Res().m_listGlobalAssets, std::vector<AsyncOperationHandle>{global});

  Res().AUnload("A");
  EXPECT_FALSE(owned.IsValid());
  // Both handles come from one path, yet each has its own hold on the asset, so A's unload
  // invalidates A's handle alone.
  EXPECT_TRUE(global.IsValid());
  Res().AUnloadAll();
  EXPECT_FALSE(global.IsValid());
}

TEST_F(ResManagerTest, TheGuardedRequestsForwardAPath) {
  std::vector<AsyncOperationHandle> loads;
  std::vector<AsyncOperationHandle> instances;
  // The same calls as in the empty-path test, now with real paths, to show that the guard lets
  // them through to a load.
  Res().ALoadAsync(kText, "A", Collect(loads));
  Res().AInstantiateAsync(kPrefab, "A", Collect(instances));
  Frame();

  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].ResultAs<engine::TextAsset>()->Text(), "Hello");
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_FALSE(instances[0].ResultAs<SceneObject>()->GetScene().HoldsTemplates());
}

TEST_F(ResManagerTest, VerboseUnloadLogsWhatItFindsUnderTheReferrer) {
  Ref<SceneObject> launcher = SceneObject::Create("Launcher");
  const Referrer referrer = Referrer::Of(*launcher);
  Res().LuaAPI_ALoadSync(kText, referrer, nullptr);
  // kept stays valid until the unload. The handle on the next line is released early but remains
  // listed under the referrer.
  AsyncOperationHandle kept = Res().ALoadAsync(kText, referrer);
  Res().Release(Res().ALoadAsync(kText, referrer));
  Frame();
  EXPECT_EQ(HandlesOf(referrer).size(), 2u);  // Release leaves the bookkeeping as it is

  // Leaves just the unload's own messages for the comparison below.
  world.ClearLogs();
  Res().AUnload("Nobody");
  EXPECT_TRUE(world.Logs().empty());
  Res().AUnload(referrer, true);
  // The last two messages follow the two recorded handles in order: True for kept, False for the
  // one released early.
  EXPECT_EQ(world.Messages(LogType::Log),
            (std::vector<std::string>{
                "AUnload Enter: Launcher", "AUnload Found : Launcher in assetInfoList",
                "AUnload Found2 : Launcher in handleList", "AUnload Found22 : Launcher ## True",
                "AUnload Found22 : Launcher ## False"}));
  EXPECT_FALSE(kept.IsValid());
  EXPECT_EQ(Record(kText), nullptr);
}

TEST_F(ResManagerTest, AThrowingCallbackIsLoggedAndTheCallbacksAfterItStillRun) {
  auto throwing = [](const AsyncOperationHandle&) { throw std::runtime_error("callback failed"); };
  int after = 0;
  auto counting = [&](const AsyncOperationHandle&) { ++after; };
  // The throwing callback is registered first, so a count of 1 shows that B's callback still ran
  // after it.
  Res().LuaAPI_ALoadSync(kText, "A", throwing);
  Res().LuaAPI_ALoadSync(kText, "B", counting);
  Frame();
  EXPECT_EQ(after, 1);

  // Answered inside the request: the error does not reach the requester either.
  EXPECT_NO_THROW(Res().LuaAPI_ALoadSync(kText, "C", throwing));
  Res().LuaAPI_ALoadSync(kText, "D", counting);
  EXPECT_EQ(after, 2);
  // One message comes from the frame and one from C's immediate answer.
  EXPECT_EQ(world.Messages(LogType::Exception),
            (std::vector<std::string>{"callback failed", "callback failed"}));
}

TEST_F(ResManagerTest, AFailedLoadGivesHandleCallbacksItsHandleAndCopyCallbacksNothing) {
  std::vector<AsyncOperationHandle> handles;
  std::vector<Ref<Object>> copies;
  // The fixture registers no location for kMissing, so this load fails.
  Res().LuaAPI_ALoadSync(kMissing, "A", Collect(handles));
  Res().LuaAPI_AInstantiateObjectASync(kMissing, "B", Collect(copies));
  Frame();

  ASSERT_EQ(handles.size(), 1u);
  // A handle callback runs even after a failure and has to read the status itself. The copy
  // callback is not called at all; a warning is logged instead.
  EXPECT_EQ(handles[0].Status(), AsyncOperationStatus::Failed);
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(world.Logged(LogType::Warning, "ResManager: nothing to copy for Assets/Missing.txt"));
}

TEST_F(ResManagerTest, ACopyOfAnAssetThatIsNoPrefabIsNull) {
  std::vector<Ref<Object>> copies;
  Res().AInstantiateObjectAsync(kText, Collect(copies));
  Frame();

  // The load itself succeeds here, so unlike after a failed load the callback does run, with null
  // as its copy.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], nullptr);
  EXPECT_TRUE(world.Logged(LogType::Error, "Error: null Instantiate _retObj"));
}

// Requests of both forms joining one record, in either order: each callback receives its own
// form, whatever type the last request left on the record.
struct MixedCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Decides which request comes last, and with it the type the record is loaded with.
  bool handleFirst;
  bool catalogInstance;  // the handle request is LuaAPI_AInstantiateSync
};

class MixedFormsTest : public ResManagerTest, public ::testing::WithParamInterface<MixedCase> {};

TEST_P(MixedFormsTest, EachCallbackReceivesItsOwnForm) {
  const MixedCase& c = GetParam();
  std::vector<AsyncOperationHandle> handles;
  std::vector<Ref<Object>> copies;
  auto requestHandle = [&] {
    if (c.catalogInstance) {
      Res().LuaAPI_AInstantiateSync(kPrefab, "A", Collect(handles));
    } else {
      Res().LuaAPI_ALoadSync(kPrefab, "A", Collect(handles));
    }
  };
  auto requestCopy = [&] { Res().LuaAPI_AInstantiateObjectASync(kPrefab, "B", Collect(copies)); };
  if (c.handleFirst) {
    requestHandle();
    requestCopy();
  } else {
    requestCopy();
    requestHandle();
  }
  Frame();

  ASSERT_EQ(handles.size(), 1u);
  EXPECT_EQ(handles[0], Record(kPrefab)->handler);
  auto loaded = handles[0].ResultAs<SceneObject>();
  ASSERT_NE(loaded, nullptr);
  // The last request's type decides what is loaded. Only CopyThenInstantiate ends on an instance:
  // catalogInstance is true and handleFirst false, so no template scene is expected. In
  // InstantiateThenCopy the copy request comes last, so the handle callback receives the template.
  EXPECT_EQ(loaded->GetScene().HoldsTemplates(), !(c.catalogInstance && !c.handleFirst));
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_NE(copies[0], nullptr);
  // Even when the record itself loaded an instance, the copy is a further object.
  EXPECT_NE(copies[0].Get(), loaded.get());
  EXPECT_FALSE(copies[0].As<SceneObject>()->GetScene().HoldsTemplates());
}

INSTANTIATE_TEST_SUITE_P(Orders, MixedFormsTest,
                         ::testing::Values(MixedCase{"LoadThenCopy", true, false},
                                           MixedCase{"CopyThenLoad", false, false},
                                           MixedCase{"InstantiateThenCopy", true, true},
                                           MixedCase{"CopyThenInstantiate", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
