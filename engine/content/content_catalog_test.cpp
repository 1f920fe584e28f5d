/*
 * Drives a ContentCatalog inside a test World, mostly through fake providers that record what they
 * are asked to load and release and can hold back their answers. The main fixture maps two text
 * keys to locations that depend on one bundle, so sharing, failure, deferral and release can be
 * read from the recorded ids. World steps matter throughout: callbacks, scene activation and the
 * destruction of instances are checked only after a Step. The last tests use the build settings
 * and the built-in bundle providers instead of the fakes.
 */
#include "engine/content/content_catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/asset_bundle.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/resources.h"
#include "engine/core/build_settings.h"
#include "engine/core/scene_object.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A provider whose results the test decides; it can hold its completions back.
class FakeProvider : public IResourceProvider {
 public:
  explicit FakeProvider(std::string id) : id_(std::move(id)) {}
  const std::string& ProviderId() const override { return id_; }
  // The request is recorded before the choice to answer or wait, so `provided` and `order` count
  // deferred requests too. Without `deferred` the answer comes inside this call, which makes the
  // whole load synchronous.
  void Provide(ProvideHandle handle) override {
    ++provided;
    order.push_back(handle.Location().InternalId());
    if (deferred) {
      pending.push_back(handle);
      return;
    }
    Answer(handle);
  }
  void Release(const IResourceLocation& location, const std::any&) override {
    released.push_back(location.InternalId());
  }
  // Results are looked up by internal id, not by primary key. An id without a result fails with a
  // text that the tests search for.
  void Answer(const ProvideHandle& handle) {
    auto found = results.find(handle.Location().InternalId());
    if (found == results.end()) {
      handle.Complete(Failure("fake: nothing at " + handle.Location().InternalId()));
    } else {
      handle.Complete(found->second);
    }
  }
  void AnswerPending() {
    // The handles are moved out first because an answer can start another load, which may call
    // Provide and append to `pending` during the loop. Such a new request waits for the next
    // AnswerPending. The clear gives the moved-from vector a known state.
    auto handles = std::move(pending);
    pending.clear();
    for (auto& handle : handles) Answer(handle);
  }

  // Keyed by internal id; removing an entry makes the next request for it fail.
  std::map<std::string, std::any> results;
  bool deferred = false;
  int provided = 0;
  std::vector<std::string> order;  // of the provide requests
  std::vector<std::string> released;
  std::vector<ProvideHandle> pending;

 private:
  std::string id_;
};

// Both text assets depend on the same `bundle` location. The bundle has no key in the map, so the
// catalog reaches it only as a dependency.
class ContentCatalogTest : public ::testing::Test {
 protected:
  ContentCatalogTest() {
    bundles = std::make_shared<FakeProvider>("test.bundles");
    assets = std::make_shared<FakeProvider>("test.assets");
    catalog.AddProvider(bundles);
    catalog.AddProvider(assets);
    bundle = std::make_shared<ResourceLocation>("ui.bundle", "ui.bundle", "test.bundles",
                                                "IAssetBundleResource");
    bundles->results["ui.bundle"] = std::string("bundle");
    auto map = std::make_shared<ResourceLocationMap>("test");
    for (const char* key : {"Assets/a.txt", "Assets/b.txt"}) {
      map->Add(key, std::make_shared<ResourceLocation>(key, key, "test.assets", "TextAsset",
                                                       std::vector<LocationPtr>{bundle}));
      // Each asset's text is its own key, so a test can tell which one it got.
      assets->results[key] = Text(key);
    }
    catalog.AddResourceLocator(map);
  }

  // The return type matters: std::any remembers the exact type it was given, so `results` holds a
  // shared_ptr<Object> here, not a shared_ptr<TextAsset>.
  static std::shared_ptr<Object> Text(const std::string& text) {
    return std::make_shared<TextAsset>(text, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  testing::TestWorld world;
  // Must stay below `world`, since members are initialised in the order of their declaration and
  // this one is taken from it.
  ContentCatalog& catalog = world->Service<ContentCatalog>();
  std::shared_ptr<FakeProvider> bundles;
  std::shared_ptr<FakeProvider> assets;
  LocationPtr bundle;
};

// Both fakes answer inside LoadAssetAsync, so the handle is finished when it returns. A callback
// added afterwards still waits for the next frame, and the second Step shows that it runs only
// once.
TEST_F(ContentCatalogTest, ASynchronousLoadIsDoneAtOnceButReportsInTheNextFrame) {
  std::vector<std::string> seen;
  AsyncOperationHandle handle = catalog.LoadAssetAsync("Assets/a.txt", "TextAsset");
  EXPECT_TRUE(handle.IsDone());
  EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded);
  handle.Completed([&](AsyncOperationHandle done) {
    seen.push_back(std::string(done.ResultAs<TextAsset>()->Text()));
  });
  EXPECT_TRUE(seen.empty());
  world.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"Assets/a.txt"}));
  world.Step();
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ContentCatalogTest, AnUnknownKeyOrAFailingDependencyFailsTheHandle) {
  AsyncOperationHandle unknown = catalog.LoadAssetAsync("Assets/missing.txt");
  EXPECT_TRUE(unknown.IsDone());
  EXPECT_EQ(unknown.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(unknown.Result(), nullptr);
  EXPECT_NE(unknown.OperationException().find("Assets/missing.txt"), std::string::npos);

  // With no results the bundle request fails. Its error text must reach the asset's handle, and
  // the asset provider must not be asked at all.
  bundles->results.clear();
  AsyncOperationHandle broken = catalog.LoadAssetAsync("Assets/a.txt");
  EXPECT_EQ(broken.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(broken.OperationException().find("fake: nothing at ui.bundle"), std::string::npos);
  EXPECT_EQ(assets->provided, 0);
}

TEST_F(ContentCatalogTest, LoadsShareTheirBundleAndReleaseItWithTheLastOne) {
  AsyncOperationHandle a = catalog.LoadAssetAsync("Assets/a.txt");
  AsyncOperationHandle again = catalog.LoadAssetAsync("Assets/a.txt");
  AsyncOperationHandle b = catalog.LoadAssetAsync("Assets/b.txt");
  // Three loads need one bundle request and two asset requests, because `again` shares the load of
  // `a`.
  EXPECT_EQ(bundles->provided, 1);
  EXPECT_EQ(assets->provided, 2);
  EXPECT_EQ(a.Result(), again.Result());

  // A copy stands for the same request as `a` and turns invalid with it, whereas `again` came from
  // a request of its own and stays valid.
  AsyncOperationHandle copy = a;
  catalog.Release(a);
  EXPECT_FALSE(copy.IsValid());
  EXPECT_TRUE(again.IsValid());
  catalog.Release(again);
  // Assets/a.txt had two holders, so it is released with the second one. The bundle has to stay
  // until `b` goes, as Assets/b.txt still depends on it.
  EXPECT_EQ(assets->released, (std::vector<std::string>{"Assets/a.txt"}));
  EXPECT_TRUE(bundles->released.empty());
  b.Release();
  EXPECT_EQ(bundles->released, (std::vector<std::string>{"ui.bundle"}));
}

TEST_F(ContentCatalogTest, ADeferredLoadCompletesWhenItsProviderAnswers) {
  bundles->deferred = true;
  bool called = false;
  AsyncOperationHandle handle = catalog.LoadAssetAsync("Assets/a.txt");
  handle.Completed([&](AsyncOperationHandle) { called = true; });
  world.Step();
  EXPECT_FALSE(handle.IsDone());
  EXPECT_EQ(assets->provided, 0);
  // The bundle's answer starts the asset request, and since `assets` is not deferred the load
  // finishes within this call. The callback still has to wait for a Step.
  bundles->AnswerPending();
  EXPECT_TRUE(handle.IsDone());
  EXPECT_FALSE(called);
  world.Step();
  EXPECT_TRUE(called);
}

// Joined as internal id, newline, primary key, both locations read "a\nb\nc". A load graph that
// told loads apart by such a string would start one load and give both handles the same text.
TEST_F(ContentCatalogTest, LocationsWhoseFieldsJoinAlikeStillLoadApart) {
  auto first = std::make_shared<ResourceLocation>("c", "a\nb", "test.assets", "TextAsset");
  auto second = std::make_shared<ResourceLocation>("b\nc", "a", "test.assets", "TextAsset");
  assets->results["a\nb"] = Text("first");
  assets->results["a"] = Text("second");
  AsyncOperationHandle one = catalog.LoadAssetAsync(first);
  AsyncOperationHandle other = catalog.LoadAssetAsync(second);
  EXPECT_EQ(assets->provided, 2);
  ASSERT_TRUE(one.ResultAs<TextAsset>() && other.ResultAs<TextAsset>());
  EXPECT_EQ(one.ResultAs<TextAsset>()->Text(), "first");
  EXPECT_EQ(other.ResultAs<TextAsset>()->Text(), "second");
}

TEST(ContentCatalogLifetime, AProviderAnsweringAfterTheWorldIsGoneReachesNothing) {
  auto provider = std::make_shared<FakeProvider>("test.assets");
  provider->deferred = true;
  provider->results["late"] = std::string("late");
  // Declared outside the block so that the handle outlives the World, as the provider and its
  // pending request do.
  AsyncOperationHandle kept;
  {
    testing::TestWorld world;
    ContentCatalog& catalog = world->Service<ContentCatalog>();
    catalog.AddProvider(provider);
    kept = catalog.LoadAssetAsync(
        std::make_shared<ResourceLocation>("late", "late", "test.assets", "TextAsset"));
    ASSERT_EQ(provider->pending.size(), 1u);
  }
  // Completing the request now must not touch the destroyed catalog, so the kept handle stays
  // unfinished. Releasing it afterwards must work too.
  provider->AnswerPending();
  EXPECT_FALSE(kept.IsDone());
  kept.Release();
}

// The only handle is gone before the bundle arrives. The late bundle is then released at once, and
// the asset that would have needed it is never requested.
TEST_F(ContentCatalogTest, ReleasingAnUnfinishedLoadReleasesItsResourcesWhenTheyArrive) {
  bundles->deferred = true;
  AsyncOperationHandle handle = catalog.LoadAssetAsync("Assets/a.txt");
  handle.Release();
  bundles->AnswerPending();
  EXPECT_EQ(bundles->released, (std::vector<std::string>{"ui.bundle"}));
  EXPECT_EQ(assets->provided, 0);
}

TEST_F(ContentCatalogTest, ReleasingAnInstantiateHandleDestroysTheInstance) {
  auto prefab = SceneObject::CreateTemplate("Panel");
  auto map = std::make_shared<ResourceLocationMap>("prefabs");
  map->Add("Assets/Panel.prefab",
           std::make_shared<ResourceLocation>("Assets/Panel.prefab", "Assets/Panel.prefab",
                                              "test.assets", ContentCatalog::kSceneObjectType));
  assets->results["Assets/Panel.prefab"] = std::static_pointer_cast<Object>(prefab.Lock());
  catalog.AddResourceLocator(map);

  AsyncOperationHandle handle = catalog.InstantiateAsync("Assets/Panel.prefab");
  auto instance = handle.ResultAs<SceneObject>();
  ASSERT_TRUE(instance);
  Ref<SceneObject> alive(instance.get());
  EXPECT_TRUE(SceneObject::Find("Panel(Clone)") == alive);
  handle.Release();
  // The instance is checked after a Step, not straight after the release. The template must
  // survive, because the handle owns only the copy.
  world.Step();
  EXPECT_TRUE(alive == nullptr);
  EXPECT_TRUE(prefab);

  // The key is known and its asset loads, but a text asset cannot be instantiated.
  EXPECT_EQ(catalog.InstantiateAsync("Assets/a.txt").Status(), AsyncOperationStatus::Failed);
}

// Scenes "Assets/<name>.scene", each with one root object named <name>, in the test bundle.
class CatalogScenesTest : public ContentCatalogTest {
 protected:
  // The base constructor has already run, so `bundle` and `assets` are ready to use. This adds a
  // second locator, and Locate reaches it when the first one does not know the key.
  CatalogScenesTest() {
    auto map = std::make_shared<ResourceLocationMap>("scenes");
    for (const char* name : {"Low", "High"}) {
      const std::string key = std::string("Assets/") + name + ".scene";
      map->Add(key, std::make_shared<ResourceLocation>(key, key, "test.assets",
                                                       std::string(SceneAsset::kTypeName),
                                                       std::vector<LocationPtr>{bundle}));
      assets->results[key] = std::static_pointer_cast<Object>(
          std::make_shared<SceneAsset>(key, Json{{"roots", Json::array({Json{{"name", name}}})}}));
    }
    catalog.AddResourceLocator(map);
  }

  // Keeps the order of LoadedScenes, from which the priority test reads which scene was built
  // last.
  std::vector<std::string> LoadedSceneNames() {
    std::vector<std::string> names;
    for (Scene* scene : world->GetScenes().LoadedScenes()) names.push_back(scene->Name());
    return names;
  }
};

TEST_F(CatalogScenesTest, ASceneLoadedInactiveWaitsForItsActivation) {
  AsyncOperationHandle loaded =
      catalog.LoadSceneAsync("Assets/Low.scene", LoadSceneMode::Additive, false);
  // Several frames pass to show that the scene is truly waiting and not just one frame late.
  world.Step(3);
  ASSERT_EQ(loaded.Status(), AsyncOperationStatus::Succeeded) << loaded.OperationException();
  SceneInstance instance = *loaded.ValueAs<SceneInstance>();
  EXPECT_FALSE(instance.IsActivated());
  EXPECT_EQ(instance.Handle(), 0);
  EXPECT_FALSE(SceneObject::Find("Low"));
  EXPECT_THAT(LoadedSceneNames(), ::testing::Not(::testing::Contains("Assets/Low.scene")));
  // A scene that was never activated cannot be unloaded; the attempt fails and leaves `loaded`
  // usable for the activation below.
  EXPECT_EQ(catalog.UnloadSceneAsync(loaded, false).Status(), AsyncOperationStatus::Failed);

  AsyncOperationHandle activated = instance.ActivateAsync();
  // A second call returns the operation already under way instead of building the scene twice.
  EXPECT_TRUE(activated == instance.ActivateAsync());
  EXPECT_FALSE(activated.IsDone());
  world.Step();
  ASSERT_EQ(activated.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_TRUE(SceneObject::Find("Low"));
  // `instance` was copied out of the handle before the activation, yet the copy and the handle's
  // own value both show the change, so they share their state.
  EXPECT_TRUE(loaded.ValueAs<SceneInstance>()->IsActivated());
  EXPECT_NE(instance.Handle(), 0);

  AsyncOperationHandle unloaded = catalog.UnloadSceneAsync(loaded);
  world.Step();
  EXPECT_EQ(unloaded.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_FALSE(SceneObject::Find("Low"));
}

TEST_F(CatalogScenesTest, ScenesWaitingOnOneBundleStartInOrderOfPriority) {
  bundles->deferred = true;
  std::vector<std::string> completed;
  // Low is requested first, so only its lower priority can put it behind High.
  for (auto [key, priority] : {std::pair{"Assets/Low.scene", 10}, {"Assets/High.scene", 200}}) {
    // The returned handle is dropped without a Release, which does not cancel the load. The
    // callback captures a std::string of its own, since capturing a structured binding by name is
    // not allowed before C++20.
    catalog.LoadSceneAsync(key, LoadSceneMode::Additive, true, priority)
        .Completed([&completed, key = std::string(key)](AsyncOperationHandle) {
          completed.push_back(key);
        });
  }
  world.Step();
  // Neither scene asset is requested while the shared bundle is missing, so both are waiting when
  // it arrives and the priorities can decide.
  EXPECT_TRUE(assets->order.empty());
  bundles->AnswerPending();
  EXPECT_EQ(assets->order, (std::vector<std::string>{"Assets/High.scene", "Assets/Low.scene"}));
  world.Step(2);
  EXPECT_THAT(LoadedSceneNames(),
              ::testing::IsSupersetOf({"Assets/High.scene", "Assets/Low.scene"}));
  // Building follows the same order as loading: High comes first, which leaves Low at the end of
  // the list.
  EXPECT_EQ(LoadedSceneNames().back(), "Assets/Low.scene");
  EXPECT_EQ(completed, (std::vector<std::string>{"Assets/High.scene", "Assets/Low.scene"}));
}

TEST_F(ContentCatalogTest, UnloadUnusedAssetsForgetsBuiltInResourcesNothingElseHolds) {
  testing::WriteText(fs::path(world->GetPaths().streamingAssetsPath) / "Resources/Note.txt", "n");
  Resources& resources = world->Service<Resources>();
  std::shared_ptr<Asset> held = resources.Load("Note");
  // Refers to the same cached asset as `held` without keeping it alive.
  Ref<Asset> weak(resources.Load("Note"));
  ASSERT_TRUE(held);
  auto registered = std::static_pointer_cast<Asset>(Text("registered"));
  Ref<Asset> registeredRef(registered);
  // The pointer is moved in, so from here on only Resources holds this asset.
  resources.Register("Registered", std::move(registered));

  catalog.UnloadUnusedAssets();
  EXPECT_EQ(resources.Load("Note"), held);  // still held here
  held.reset();
  EXPECT_TRUE(weak);
  EXPECT_EQ(catalog.UnloadUnusedAssets().Status(), AsyncOperationStatus::Succeeded);
  EXPECT_FALSE(weak);  // a Ref keeps nothing
  // A registered asset survives the unload although nothing outside Resources holds it, unlike the
  // one read from a file.
  EXPECT_TRUE(registeredRef);
  ASSERT_TRUE(resources.Load("Note"));  // read again
}

TEST_F(ContentCatalogTest, AFailedWriteOfTheBundleCacheIsLogged) {
  AssetBundleRequestOptions options;
  options.bundleName = "ui";
  options.hash = "0123456789abcdef0123456789abcdef";
  testing::WriteText(fs::path(catalog.CachePath()) / "ui", "a file where the folder goes");
  Status cached = catalog.CacheBundle(options, {1, 2, 3});
  ASSERT_FALSE(cached);
  // The returned message and the logged one are the same text, and it is logged exactly once.
  EXPECT_EQ(world.Messages(LogType::Error), std::vector<std::string>{cached.error().message});
  EXPECT_THAT(cached.error().message, ::testing::HasSubstr("Could not cache bundle 'ui'"));
}

TEST_F(ContentCatalogTest, InternalIdsPassTheTransformThenThePlaceholders) {
  ResourceLocation location("k", "{Game.Host}/{Unknown}/x.bundle", "p", "Object");
  // With no transform set the internal id is used as it is, and names missing from the table keep
  // their braces.
  EXPECT_EQ(catalog.TransformInternalId(location), "{Game.Host}/{Unknown}/x.bundle");
  catalog.SetPlaceholder("Game.Host", "https://cdn.test");
  EXPECT_EQ(catalog.TransformInternalId(location), "https://cdn.test/{Unknown}/x.bundle");
  // The transform's result replaces the internal id and then has its placeholders resolved. For
  // the key "k" it gives "{Engine.RuntimePath}/k", which becomes the streaming assets folder
  // followed by "/aa/k".
  catalog.SetInternalIdTransform(
      [](const IResourceLocation& l) { return "{Engine.RuntimePath}/" + l.PrimaryKey(); });
  EXPECT_EQ(catalog.TransformInternalId(location), world->GetPaths().streamingAssetsPath + "/aa/k");
  EXPECT_TRUE(ContentCatalog::IsRemote("https://cdn.test/a"));
  EXPECT_FALSE(ContentCatalog::IsRemote("/data/a"));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(ContentCatalogCacheFolder, ComesFromTheBuildSettingsWhenItIsOneFolderName) {
  const std::pair<const char*, const char*> cases[] = {{"GameCache", "GameCache"},
                                                       {"../up", "ContentCache"},
                                                       {"a/b", "ContentCache"},
                                                       {"", "ContentCache"}};
  for (const auto& [setting, expected] : cases) {
    // The catalog reads the setting only in its constructor. Each case therefore needs a new
    // World, with the setting in place before the catalog is first asked for.
    testing::TestWorld world;
    world->Service<BuildSettings>().Set(ContentCatalog::kCacheFolderSetting, setting);
    auto& catalog = world->Service<ContentCatalog>();
    EXPECT_EQ(catalog.CacheFolderName(), expected) << setting;
    EXPECT_EQ(catalog.CachePath(), world->GetPaths().persistentDataPath + "/" + expected);
    // A setting that differs from the expected folder was rejected and must log one error: "a/b"
    // falls back to "ContentCache" and logs once, while "GameCache" is taken and logs nothing.
    EXPECT_EQ(world.Messages(LogType::Error).size(), std::string(setting) == expected ? 0u : 1u);
  }
}

TEST(BundledAssetProvider, ACollectionTypeGivesTheSubAssetsOfItsElementType) {
  testing::TestWorld world;
  auto& catalog = world->Service<ContentCatalog>();
  // The sprites below cut two 4 by 4 squares from this 8 by 8 image, one at (0, 0) and one at (4,
  // 4). Both name "a.png" as their texture, which ties them to it.
  Texture2D pixels("p", 8, 8);
  BundleWriter writer("ui");
  ASSERT_TRUE(writer.Add("a.png", "Texture2D", pixels.EncodeToPng()));
  ASSERT_TRUE(
      writer.Add("a1", "Sprite", testing::Bytes(R"({"texture": "a.png", "rect": [0, 0, 4, 4]})")));
  ASSERT_TRUE(
      writer.Add("a2", "Sprite", testing::Bytes(R"({"texture": "a.png", "rect": [4, 4, 4, 4]})")));
  const std::string file = (world.Root() / "ui.bundle").string();
  ASSERT_TRUE(writer.Write(file));
  // A real bundle file and the built-in providers are used here, since the choice of sub-assets is
  // made by the provider and not by the catalog.
  auto bundle = std::make_shared<ResourceLocation>("ui", file, ContentCatalog::kBundleProvider,
                                                   "IAssetBundleResource");
  auto texture =
      std::make_shared<ResourceLocation>("a.png", "a.png", ContentCatalog::kBundledAssetProvider,
                                         "Texture2D", std::vector<LocationPtr>{bundle});
  // Both spellings of a collection ask for the element type Sprite and give the same value, a
  // vector of Asset pointers, although the location itself names the texture.
  for (const char* type : {"Sprite[]", "List<Sprite>"}) {
    AsyncOperationHandle sprites = catalog.LoadAssetAsync(texture, type);
    ASSERT_EQ(sprites.Status(), AsyncOperationStatus::Succeeded) << sprites.OperationException();
    const auto* parts = sprites.ValueAs<std::vector<std::shared_ptr<Asset>>>();
    ASSERT_TRUE(parts) << type;
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[1]->Name(), "a2");
    sprites.Release();
  }
  // The texture has no TextAsset parts, and that makes the load fail instead of giving an empty
  // list.
  EXPECT_EQ(catalog.LoadAssetAsync(texture, "TextAsset[]").Status(), AsyncOperationStatus::Failed);
  // Without a collection type the same location gives the texture itself.
  EXPECT_EQ(catalog.LoadAssetAsync(texture, "Texture2D").ResultAs<Texture2D>()->Name(), "a.png");
}

}  // namespace
}  // namespace engine
