// The older path-based loads: the resource manager's entry points, their records and the legacy
// bundle manager, on content packed with legacy bundles.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/asset_bundle_manifest.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/legacy_bundle_name.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "shell/content/assets_bundle_manager.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/res_manager.h"
#include "testing/files.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;
using engine::LogType;
using engine::Object;
using engine::Ref;
using ::testing::Bytes;

// Runs the path-based loads on a small application packed afresh for the tests, with a login
// bundle that depends on a base bundle. Tests reach the code through ResManager or
// AssetsBundleManager and judge it by the text delivered, the shared records and their counts, and
// the exact log lines. Several change the bundle files on disk before loading, to force a
// fallback, an override or a failure. Asking for bundles() creates the bundle manager, so tests
// about its absence must not call it.
constexpr const char* kLogin = "Assets/Res/UI/Login/bg.txt";
constexpr const char* kPanel = "Assets/Res/UI/Login/Panel.prefab";
constexpr const char* kBase = "Assets/Res/Base/base.txt";
constexpr const char* kBuiltIn = "Fallback/hello";  // Resources/Fallback/hello.txt

std::string TextOf(const Ref<Object>& object) {
  auto text = std::dynamic_pointer_cast<engine::TextAsset>(object.Lock());
  return text ? std::string(text->Text()) : "<none>";
}

class ResManagerLegacyTest : public ::testing::Test {
 protected:
  ResManagerLegacyTest() {
    testing::WriteText(source / kLogin, "login");
    testing::WriteText(source / kPanel, R"({"name": "Panel", "components": [], "children": []})");
    testing::WriteText(source / kBase, "base");
    testing::WriteText(source / "Resources/Fallback/hello.txt", "built in");
    // Only Assets/Res goes into legacy bundles, which leaves Resources/Fallback outside them. The
    // dependency declared here is the one that the order, failure and progress tests rely on.
    testing::WriteText(source / "pack.json", R"({"legacy": {"include": ["Assets/Res/**"],
      "dependencies": {"res_ui_login.pkg": ["res_base.pkg"]}}})");
    // Packing has to follow the writes above, and the catalog is initialised on the packed result.
    testing::PackSourceAsApplication(world);
    Common::Extend::CatalogEx::Init();
  }

  ResManager& manager() { return ResManager::Instance(); }
  AssetsBundleManager& bundles() { return AssetsBundleManager::Instance(); }
  fs::path Packed(const std::string& name) {
    return fs::path(world.World().GetPaths().streamingAssetsPath) / engine::kLegacyPackedFolder /
           name;
  }
  // Bundles lie directly in the persistent folder, without the subfolder that Packed() adds.
  fs::path Persistent(const std::string& name) {
    return fs::path(world->GetPaths().persistentDataPath) / name;
  }
  // A bundle holding one text asset under `key`.
  void WriteBundle(const fs::path& file, const std::string& name, const std::string& key,
                   const std::string& text) {
    engine::BundleWriter writer(name);
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_TRUE(writer.Add(key, "TextAsset", Bytes(text)));
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(writer.Write(file.string()));
  }
  // Looks for the start-up log line, because asking through bundles() would itself create the
  // manager.
  bool ManagerCreated() const {
    return world.Logged(LogType::Log, "[AssetsBundleManager]: AssetsBundleManager init!");
  }
  std::size_t Count(LogType type, const std::string& message) const {
    std::size_t count = 0;
    // Whole lines must match; each match adds one, so a repeated message is counted every time.
    for (const auto& line : world.Messages(type)) count += line == message;
    return count;
  }

  // Declared before source, whose initialiser calls world.Root(); members are initialised in this
  // order, before the constructor body writes any files.
  testing::TestWorld world;
  fs::path source = world.Root() / "source";
};

TEST_F(ResManagerLegacyTest, LoadsFromTheFoldersBundleAfterItsDependencies) {
  ResManager::LegacyInfoPtr info;
  EXPECT_EQ(TextOf(manager().Load(kLogin, &info)), "login");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->IsDone());
  // The test never loads from this bundle directly, so finding it valid shows that the login load
  // brought it in.
  auto base = bundles().GetAssetBundleInfo("res_base.pkg");
  ASSERT_TRUE(base->IsValid());
  // A loaded bundle is handed out again, and says so again.
  EXPECT_EQ(base->AssetBundle(), base->AssetBundle());
  const std::string success =
      "[AssetBundleInfo]: " + Packed("res_base.pkg").string() + " sync load success";
  // Three lines: one from loading it as a dependency and one for each of the two AssetBundle()
  // calls above.
  EXPECT_EQ(Count(LogType::Log, success), 3u);

  ResManager::LegacyInfoPtr again;
  manager().Load(kLogin, &again);
  EXPECT_EQ(again, info);
  // The two loads of kLogin share one record and each added one to its count.
  EXPECT_EQ(info->RefCount, 2);

  auto copy = manager().LoadInstantiate(kPanel);
  ASSERT_TRUE(copy);
  auto typed = manager().LoadInstantiate<engine::SceneObject>(kPanel);
  ASSERT_TRUE(typed);
  // Each call makes a copy of its own, even though both start from the same loaded prefab.
  EXPECT_NE(static_cast<Object*>(typed.Get()), copy.Get());
  EXPECT_EQ(typed->Name(), "Panel(Clone)");
  // A text asset cannot be copied as a scene object. The typed form throws, where the untyped
  // Instantiate logs an error and returns an empty reference.
  EXPECT_THROW(manager().LoadInstantiate<engine::SceneObject>(kLogin), std::bad_cast);
}

TEST_F(ResManagerLegacyTest, AMissingDependencyFailsTheBundleAndTheBuiltInResourcesAreTried) {
  // The login bundle itself stays on disk, so the failure can come only from its dependency. The
  // built-in resources hold no such path either, and the load ends empty.
  fs::remove(Packed("res_base.pkg"));
  EXPECT_FALSE(manager().Load(kLogin));
  EXPECT_TRUE(world.Logged(LogType::Error,
                           "[AssetBundleInfo]: res_ui_login.pkg async load dependency failed"));
  // The failure must also end the loading state, not just log an error.
  EXPECT_FALSE(bundles().GetAssetBundleInfo("res_ui_login.pkg")->IsLoading());
}

TEST_F(ResManagerLegacyTest, APathInResourcesLoadsBuiltInWithoutTheBundleManager) {
  ResManager::LegacyInfoPtr info;
  EXPECT_EQ(TextOf(manager().Load("Resources/Fallback/hello", &info)), "built in");
  // GetAssetInfo sets the record's path as it was given, so the missing "Resources/" prefix shows
  // that the record drops it on the way to the built-in resources.
  EXPECT_EQ(info->Path, kBuiltIn);
  EXPECT_FALSE(ManagerCreated());
}

TEST_F(ResManagerLegacyTest, LooksInThePersistentFolderBeforeThePackedOne) {
  auto packed = bundles().GetAssetBundleInfo("res_base.pkg");
  EXPECT_EQ(packed->Path(), Packed("res_base.pkg").string());
  // Lookup ignores case: the upper-case name finds the same record and raises its count to 2.
  EXPECT_EQ(bundles().GetAssetBundleInfo("RES_BASE.PKG"), packed);
  EXPECT_EQ(packed->RefCount, 2);

  // Written after the packed record was cached, so the next lookup has to notice the new file
  // instead of returning the old record.
  WriteBundle(Persistent("res_base.pkg"), "res_base.pkg", kBase, "downloaded");
  auto cached = bundles().GetAssetBundleInfo("res_base.pkg");
  EXPECT_NE(cached, packed);
  EXPECT_EQ(cached->Path(), Persistent("res_base.pkg").string());
  // The new record took the old one's place in the cache; had it been added beside it, the size
  // would be 2.
  EXPECT_EQ(bundles().m_cacheAssetsBundle.size(), 1u);
  EXPECT_EQ(TextOf(manager().Load(kBase)), "downloaded");
}

TEST_F(ResManagerLegacyTest, CreatingTheManagerKeepsTheCatalogsBundlesLoaded) {
  auto fromCatalog = manager().ALoadSyncEx<engine::TextAsset>(kLogin);
  ASSERT_TRUE(fromCatalog);
  // Called only for its side effect of creating the manager while a catalog asset is still loaded.
  bundles();
  EXPECT_TRUE(ManagerCreated());
  EXPECT_FALSE(fromCatalog->IsDestroyed());
  // The catalog must also still be able to load another asset after the manager has been created.
  auto again = manager().ALoadSyncEx<engine::TextAsset>(kBase);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Text(), "base");
}

TEST_F(ResManagerLegacyTest, AManifestsBundleNameNeverLeavesItsFolder) {
  // A downloaded root bundle whose manifest points a dependency out of the folder, at a bundle
  // that would load.
  engine::BundleWriter root(engine::kLegacyRootBundleName);
  const std::string manifest =
      engine::AssetBundleManifest::ToJson({{"res_ui_login.pkg", {"../outside.pkg"}}}).dump();
  ASSERT_TRUE(root.Add(engine::kLegacyManifestAssetName, "AssetBundleManifest", Bytes(manifest)));
  // The persistent folder is searched before the packed one, so this manifest is used instead of
  // the packed application's.
  ASSERT_TRUE(root.Write(Persistent("AssetBundles").string()));
  WriteBundle(world.Root() / "outside.pkg", "outside.pkg", "Assets/x.txt", "outside");
  // A bundle with the same file name inside the folder: cutting "../" off the name would find this
  // one, and the load would wrongly succeed.
  WriteBundle(Packed("outside.pkg"), "outside.pkg", "Assets/x.txt", "packed");

  EXPECT_FALSE(manager().Load(kLogin));
  auto outside = bundles().GetAssetBundleInfo("../outside.pkg");
  // The refused name still gets a record, but one with an empty path that never becomes valid.
  EXPECT_EQ(outside->Path(), "");
  EXPECT_FALSE(outside->IsValid());
  EXPECT_TRUE(world.Logged(LogType::Error,
                           "[AssetBundleInfo]: res_ui_login.pkg async load dependency failed"));
}

TEST_F(ResManagerLegacyTest, AnEmptyPathIsReportedOnceAndLoadsNothing) {
  std::vector<Ref<Object>> delivered;
  auto collect = [&](Ref<Object> object) { delivered.push_back(object); };
  EXPECT_FALSE(manager().Load(""));
  manager().LoadCoroutine("", collect);
  manager().LoadAsync("", collect);
  // No frame has been stepped, so both callbacks ran inside their calls. Load takes no callback,
  // which is why three calls give two deliveries.
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_TRUE(delivered[0] == nullptr && delivered[1] == nullptr);
  EXPECT_EQ(Count(LogType::Error, "[GetAssetInfo Error]null _path name!!!"), 3u);
  // GetAssetInfo returns before it indexes the map, so no entry is left under the empty path.
  EXPECT_TRUE(manager()._dicAssetInfo.empty());
  EXPECT_FALSE(ManagerCreated());
}

TEST_F(ResManagerLegacyTest, RoutinesDeliverOnceWithProgressUpToOne) {
  std::vector<std::string> coroutine, async;
  std::vector<float> progress;
  manager().LoadCoroutine(kBase, [&](Ref<Object> object) { coroutine.push_back(TextOf(object)); });
  manager().LoadAsync(
      kLogin, [&](Ref<Object> object) { async.push_back(TextOf(object)); },
      [&](float fraction) { progress.push_back(fraction); });
  std::vector<Ref<engine::SceneObject>> copies;
  manager().LoadAsyncInstantiate<engine::SceneObject>(
      kPanel, [&](Ref<engine::SceneObject> copy) { copies.push_back(copy); });
  EXPECT_TRUE(world.StepUntil([&] { return !async.empty() && !copies.empty(); }));
  // Extra frames give a mistaken second delivery time to show up in the exact comparisons below.
  world.Step(3);
  EXPECT_EQ(coroutine, std::vector<std::string>{"base"});
  EXPECT_EQ(async, std::vector<std::string>{"login"});
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0]);
  ASSERT_FALSE(progress.empty());
  // Equal neighbours are allowed: progress may stand still between frames but must not fall.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0f);
}

TEST_F(ResManagerLegacyTest, AFailedAsyncBundleLoadEndsInTheBuiltInFallback) {
  std::vector<std::string> delivered;
  // Without the "Resources/" prefix the path is first taken as bundle content. Its folder gives
  // the name fallback.pkg, which was never packed, so the failure is logged before the built-in
  // text is delivered.
  manager().LoadAsync(kBuiltIn, [&](Ref<Object> object) { delivered.push_back(TextOf(object)); });
  EXPECT_TRUE(world.StepUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered, std::vector<std::string>{"built in"});
  EXPECT_TRUE(
      world.Logged(LogType::Exception, "[AssetBundleInfo]: fallback.pkg async load failed"));
}

TEST_F(ResManagerLegacyTest, AManagerThatCannotBeMadeStillEndsTheAsyncLoad) {
  // This is the root bundle, without which the manager cannot be created.
  fs::remove(Packed("AssetBundles"));
  EXPECT_FALSE(manager().Load(kBuiltIn));  // the synchronous load gives up at the manager
  std::vector<std::string> delivered;
  // Unlike the synchronous load above, this one goes on to the built-in resources, so its callback
  // is still answered.
  manager().LoadAsync(kBuiltIn, [&](Ref<Object> object) { delivered.push_back(TextOf(object)); });
  EXPECT_TRUE(world.StepUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered, std::vector<std::string>{"built in"});
}

TEST_F(ResManagerLegacyTest, ASecondAsyncLoadOfAnOpeningBundleSharesIt) {
  std::vector<std::shared_ptr<engine::AssetBundle>> loaded;
  auto collect = [&](std::shared_ptr<engine::AssetBundle> bundle) { loaded.push_back(bundle); };
  auto first = bundles().LoadAsyncEx(kBase, collect);
  // No frame is stepped between the two calls, so the second finds the bundle still opening.
  auto second = bundles().LoadAsyncEx(kBase, collect);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(world.StepUntil([&] { return loaded.size() == 2; }));
  EXPECT_EQ(loaded[0], loaded[1]);
  EXPECT_TRUE(first->IsDone() && second->IsDone());
  EXPECT_EQ(second->AssetBundle(), loaded[0]);
  // One success line for two requests shows that the bundle was opened once, while both callbacks
  // were answered.
  EXPECT_EQ(Count(LogType::Log, "[AssetBundleInfo]: res_base.pkg async load success!"), 1u);
}

TEST_F(ResManagerLegacyTest, ABundleOnlyLoadWaitsForTheLoadWithDependenciesUnderWay) {
  std::vector<std::shared_ptr<engine::AssetBundle>> loaded;
  auto collect = [&](std::shared_ptr<engine::AssetBundle> bundle) { loaded.push_back(bundle); };
  auto result = bundles().LoadAsyncEx(kLogin, collect);
  ASSERT_TRUE(result);
  // The login bundle has one dependency, so a total of 1 counts the dependencies and leaves out
  // the bundle itself.
  EXPECT_EQ(result->TotalCount(), 1u);
  // Asks for the bundle alone while the load above is still busy with the dependency; it must wait
  // and receive the same bundle, not open it a second time.
  bundles().LoadAsync(kLogin, collect);
  EXPECT_TRUE(world.StepUntil([&] { return loaded.size() == 2; }));
  EXPECT_EQ(loaded[0], loaded[1]);
  ASSERT_TRUE(loaded[0]);
  EXPECT_TRUE(result->IsDone());
  EXPECT_EQ(result->Progress(), 1.0f);
  EXPECT_EQ(result->LoadedCount(), 1u);
  EXPECT_TRUE(bundles().GetAssetBundleInfo("res_base.pkg")->IsValid());
  EXPECT_EQ(Count(LogType::Log, "[AssetBundleInfo]: res_ui_login.pkg async load success!"), 1u);
}

}  // namespace
}  // namespace Common::Utils
