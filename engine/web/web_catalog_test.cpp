// The content catalog loading remote catalogs and bundles through the web layer.
#include "engine/web/web_catalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/json.h"
#include "testing/files.h"
#include "testing/web_test_fixture.h"

namespace engine {
namespace {

constexpr const char* kHash = "0123456789abcdef0123456789abcdef";
constexpr const char* kAsset = "Assets/Scripts/Main.txt";

class WebCatalogTest : public testing::WebTest {
 protected:
  // Writes a real bundle, reads it back and serves those same bytes, so the CRC and size in the
  // catalog describe exactly what the server sends. The fetch slot is connected here too, before
  // any test body runs.
  WebCatalogTest() {
    BundleWriter writer("scripts");
    EXPECT_TRUE(writer.Add(kAsset, "TextAsset", testing::Bytes("return 'remote'")));
    const std::string file = (world.Root() / "scripts.bundle").string();
    EXPECT_TRUE(writer.Write(file));
    const std::vector<std::uint8_t> bundle = testing::ReadBytes(file);
    server.ServeText("/cdn/scripts.bundle", std::string(bundle.begin(), bundle.end()),
                     "application/octet-stream");
    server.ServeText("/cdn/catalog.json", CatalogText(bundle), "application/json");
    ConnectContentCatalog(world.World());
  }

  // One remote bundle holding one text asset.
  std::string CatalogText(const std::vector<std::uint8_t>& bundle) const {
    Json bundleLocation = {{"primaryKey", "scripts.bundle"},
                           {"internalId", server.Url("/cdn/scripts.bundle")},
                           {"providerId", ContentCatalog::kBundleProvider},
                           {"resourceType", "IAssetBundleResource"},
                           {"dependencies", Json::array()},
                           {"data",
                            {{"hash", kHash},
                             {"crc", Crc32(bundle)},
                             {"bundleName", "scripts"},
                             {"bundleSize", bundle.size()}}}};
    // Locations refer to each other by position in the array built below: dependency 0 is the
    // bundle that holds this asset.
    Json assetLocation = {{"primaryKey", kAsset},
                          {"internalId", kAsset},
                          {"providerId", ContentCatalog::kBundledAssetProvider},
                          {"resourceType", "TextAsset"},
                          {"dependencies", Json::array({0})}};
    // Location 1 is the asset, so a lookup goes from the key to location 1 and from there to the
    // bundle at 0.
    Json key = {{"key", kAsset}, {"locations", Json::array({1})}};
    Json catalog = {{"locations", Json::array({bundleLocation, assetLocation})},
                    {"keys", Json::array({key})}};
    return catalog.dump();
  }

  bool StepUntilDone(const AsyncOperationHandle& handle) {
    return world.StepUntil([&] { return handle.IsDone(); });
  }

  // Initialised before the constructor body runs, so the catalog service already exists when
  // ConnectContentCatalog fills its slot.
  ContentCatalog& catalog = world->Service<ContentCatalog>();
};

TEST_F(WebCatalogTest, ARemoteCatalogAndItsBundleLoadThroughTheWebLayer) {
  AsyncOperationHandle loaded = catalog.LoadContentCatalogAsync(server.Url("/cdn/catalog.json"));
  ASSERT_TRUE(StepUntilDone(loaded));
  ASSERT_EQ(loaded.Status(), AsyncOperationStatus::Succeeded) << loaded.OperationException();

  AsyncOperationHandle text = catalog.LoadAssetAsync(kAsset, "TextAsset");
  ASSERT_TRUE(StepUntilDone(text));
  ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded) << text.OperationException();
  EXPECT_EQ(text.ResultAs<TextAsset>()->Text(), "return 'remote'");
  // The cache is asked with the name and hash that the catalog gave for the bundle.
  EXPECT_TRUE(catalog.Bundles().IsCached("scripts", kHash));
  // A count of one each shows that loading the asset did not fetch the catalog again and that the
  // bundle came over the web a single time.
  EXPECT_EQ(server.RequestCount("/cdn/catalog.json"), 1);
  EXPECT_EQ(server.RequestCount("/cdn/scripts.bundle"), 1);
}

TEST_F(WebCatalogTest, TheFetchAnswersOnceFromThePump) {
  server.ServeStatus("/cdn/missing.json", 404);
  struct Answer {
    bool ok;
    std::string text;
    std::string error;
  };
  std::vector<Answer> answers;
  for (const char* path : {"/cdn/catalog.json", "/cdn/missing.json"}) {
    // The slot is called directly, without the catalog's own loading on top, so each answer is
    // seen just as the web layer gives it.
    catalog.GetWebFetch()(server.Url(path), [&](Expected<std::vector<std::uint8_t>> bytes) {
      answers.push_back(bytes ? Answer{true, std::string(bytes->begin(), bytes->end()), {}}
                              : Answer{false, {}, bytes.error().message});
    });
  }
  // A fetch only starts the request; completions run from the pump, and no frame has been stepped
  // yet, so even a fast server cannot have produced an answer here.
  EXPECT_TRUE(answers.empty());
  ASSERT_TRUE(world.StepUntil([&] { return answers.size() == 2; }));
  // The extra frames give a repeated call of the callback the chance to show up as a third answer.
  world.Step(3);
  ASSERT_EQ(answers.size(), 2u);
  // The two requests run at the same time and may end in either order, so the answers are told
  // apart by ok. If both succeeded or both failed, one of the checks on ok below fails.
  const Answer& found = answers[0].ok ? answers[0] : answers[1];
  const Answer& missing = answers[0].ok ? answers[1] : answers[0];
  EXPECT_TRUE(found.ok);
  EXPECT_THAT(found.text, ::testing::HasSubstr(kAsset));
  EXPECT_FALSE(missing.ok);
  // The failure carries the finished request's Error(), which for a 404 is the status line.
  EXPECT_EQ(missing.error, "HTTP/1.1 404 Not Found");
}

}  // namespace
}  // namespace engine
