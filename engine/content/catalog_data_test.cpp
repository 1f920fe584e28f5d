/*
 * These tests check the catalog and runtime-data readers on JSON text held in memory, without
 * files or a world. Accepted text is parsed, looked up by key and type, then written and read
 * back, and the two written texts must match. Refused text must end in std::invalid_argument,
 * whether the fault is in the JSON, an index, a number, a name, a hash or the shape of the
 * dependency graph. The chain tests build their catalogs with a shared generator, so they can sit
 * exactly on the depth limit, one past it and far beyond it.
 */
#include "engine/content/catalog_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/deep_catalog.h"

namespace engine {
namespace {

// The prefab is location 1 and depends on location 0, its bundle. The keys are listed in the
// opposite order to the locations, so a reader that rebuilt them in location order would fail the
// order check below.
const char* kCatalog = R"({
  "locations": [
    {"primaryKey": "ui_0123456789abcdef0123456789abcdef.bundle", "internalId": "{Engine.RuntimePath}/ui.bundle",
     "providerId": "Engine.AssetBundleProvider", "resourceType": "IAssetBundleResource", "dependencies": [],
     "data": {"hash": "0123456789abcdef0123456789abcdef", "crc": 42, "bundleName": "ui", "bundleSize": 100}},
    {"primaryKey": "Assets/UI/Panel.prefab", "internalId": "Assets/UI/Panel.prefab",
     "providerId": "Engine.BundledAssetProvider", "resourceType": "SceneObject", "dependencies": [0]}
  ],
  "keys": [{"key": "Assets/UI/Panel.prefab", "locations": [1]},
           {"key": "ui_0123456789abcdef0123456789abcdef.bundle", "locations": [0]}]
})";

TEST(ContentCatalogData, ParsesLocationsWithDependenciesAndRoundTrips) {
  auto map = ContentCatalogData::Parse(kCatalog, "test");
  std::vector<LocationPtr> found;
  // The stored type is "SceneObject", so this lookup passes only if "Object" matches it as a more
  // general type. The "TextAsset" lookup further down shows that an unrelated type finds nothing.
  ASSERT_TRUE(map->Locate("Assets/UI/Panel.prefab", "Object", found));
  ASSERT_EQ(found.size(), 1u);
  const IResourceLocation& prefab = *found[0];
  EXPECT_EQ(prefab.ResourceType(), "SceneObject");
  ASSERT_EQ(prefab.Dependencies().size(), 1u);
  // The bundle options hang on the dependency, not on the prefab, so this also proves that index 0
  // was resolved to the right location.
  const auto& options = prefab.Dependencies()[0]->Data();
  ASSERT_TRUE(options);
  EXPECT_EQ(options->crc, 42u);
  EXPECT_EQ(options->bundleName, "ui");
  EXPECT_EQ(options->bundleSize, 100);
  EXPECT_FALSE(map->Locate("Assets/UI/Panel.prefab", "TextAsset", found));

  // The written text is compared with its own second pass rather than with kCatalog, whose
  // hand-made spacing the writer need not reproduce.
  std::string written = ContentCatalogData::Write(*map);
  EXPECT_EQ(ContentCatalogData::Write(*ContentCatalogData::Parse(written, "again")), written);
  // Keys keep their order.
  auto keys = ContentCatalogData::Parse(written, "again")->Locations();
  // The locations were copied into a local, because the map they came from is a temporary that is
  // gone after its statement.
  EXPECT_EQ(keys.begin()->first, "Assets/UI/Panel.prefab");
}

TEST(ContentCatalogData, RefusesMalformedAndHostileCatalogs) {
  // The name and hash are pasted in without JSON escaping, so callers must pass text that is valid
  // inside a string.
  auto withBundle = [](const std::string& name, const std::string& hash) {
    return R"({"locations": [{"primaryKey": "b", "internalId": "b", "providerId": "p",
      "data": {"hash": ")" +
           hash + R"(", "bundleName": ")" + name + R"("}}],
      "keys": [{"key": "b", "locations": [0]}]})";
  };
  // A well-formed hash keeps the name cases from being refused because of the hash instead.
  const std::string goodHash = "0123456789abcdef0123456789abcdef";
  // Numbers a download may carry that no field can hold.
  auto withNumbers = [&](const std::string& crc, const std::string& size,
                         const std::string& index) {
    // The numbers are pasted in without quotes, so 1e72 or 0.5 reaches the reader as a valid JSON
    // number and the refusal has to come from its own checks. The index goes into the key's
    // location list, where 0 is the one valid value.
    return R"({"locations": [{"primaryKey": "b", "internalId": "b", "providerId": "p",
      "data": {"hash": ")" +
           goodHash + R"(", "bundleName": "ui", "crc": )" + crc + R"(, "bundleSize": )" + size +
           R"(}}], "keys": [{"key": "b", "locations": [)" + index + "]}]}";
  };
  struct Case {
    const char* what;
    std::string text;
  };
  // Several cases sit close to valid input. The last hash has 32 characters and fails only on its
  // final "g". Index 0.5 and dependency 1.5 would become the valid indices 0 and 1 if they were
  // truncated, so a careless conversion would accept them. The cycle is the shortest there is:
  // location 0 depends on itself.
  for (const Case& c : std::vector<Case>{
           {"not JSON", "{"},
           {"not an object", "[]"},
           {"index out of range", R"({"locations": [], "keys": [{"key": "a", "locations": [3]}]})"},
           {"cycle", R"({"locations": [{"primaryKey": "a", "internalId": "a", "providerId": "p",
              "dependencies": [0]}], "keys": [{"key": "a", "locations": [0]}]})"},
           {"key escaping",
            R"({"locations": [{"primaryKey": "a", "internalId": "a", "providerId": "p"}],
              "keys": [{"key": "../a", "locations": [0]}]})"},
           {"bundle name escaping", withBundle("../evil", goodHash)},
           {"bundle name with slash", withBundle("a/b", goodHash)},
           {"short hash", withBundle("ui", "abc")},
           {"hash not hex", withBundle("ui", "0123456789abcdef0123456789abcdeg")},
           {"crc past its range", withNumbers("1e72", "0", "0")},
           {"crc negative", withNumbers("-1", "0", "0")},
           {"crc fraction", withNumbers("1.5", "0", "0")},
           {"bundle size past its range", withNumbers("0", "1e300", "0")},
           {"index past its range", withNumbers("0", "0", "1e30")},
           {"index fraction", withNumbers("0", "0", "0.5")},
           {"dependency fraction",
            R"({"locations": [{"primaryKey": "a", "internalId": "a", "providerId": "p",
              "dependencies": [1.5]}, {"primaryKey": "b", "internalId": "b", "providerId": "p"}],
              "keys": [{"key": "a", "locations": [0]}]})"},
       }) {
    EXPECT_THROW(ContentCatalogData::Parse(c.text, "bad"), std::invalid_argument) << c.what;
  }
}

TEST(ContentCatalogData, RefusesADependencyChainDeeperThanTheLimitWithoutExhaustingTheStack) {
  // The chain starts at k0 in one layout and at k63 in the other, so the limit must hold whichever
  // end of the chain the reader meets first.
  for (bool bottomUp : {false, true}) {
    const size_t limit = ContentCatalogData::kMaxDependencyDepth;
    auto map = ContentCatalogData::Parse(testing::DeepCatalogText(limit, bottomUp), "deep");
    std::vector<LocationPtr> found;
    ASSERT_TRUE(map->Locate(bottomUp ? "k" + std::to_string(limit - 1) : "k0", "Object", found));
    // The starting location counts as 1, so a chain at the limit of 64 takes 63 steps to its end.
    size_t depth = 1;
    for (LocationPtr at = found[0]; !at->Dependencies().empty(); at = at->Dependencies()[0]) {
      ++depth;
    }
    EXPECT_EQ(depth, limit) << bottomUp;
    EXPECT_THROW(ContentCatalogData::Parse(testing::DeepCatalogText(limit + 1, bottomUp), "deep"),
                 std::invalid_argument)
        << bottomUp;
    // The message has to be inspected, which EXPECT_THROW does not allow. The expected text spells
    // out 64, so it must change together with kMaxDependencyDepth.
    try {
      ContentCatalogData::Parse(testing::DeepCatalogText(14000, bottomUp), "deep");
      ADD_FAILURE() << "a chain 14000 deep was read";
    } catch (const std::invalid_argument& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr("deeper than 64")) << bottomUp;
    }
  }
}

TEST(SafeNames, RejectEscapesAbsolutePathsBackSlashesAndNul) {
  // Two dots are refused only as a whole path segment, so "a..b" and "..a/b" remain valid names.
  for (const std::string name : {"a", "Assets/Scripts/Main.txt", "a..b", "..a/b"}) {
    EXPECT_TRUE(IsSafeRelativeName(name)) << name;
  }
  // The last name is built with an explicit length, because a plain literal would end at the NUL
  // and test just "a".
  for (const std::string& name : std::vector<std::string>{"", "/abs", "..", "a/../b", "a/..",
                                                          "a\\b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsSafeRelativeName(name)) << name;
  }
}

TEST(RuntimeData, RoundTripsItsCatalogLocations) {
  RuntimeData data = RuntimeData::Parse(
      R"({"catalogLocations": [{"keys": ["CatalogHash"], "internalId": "{X}/catalog_1000.hash",
          "providerId": "Engine.TextDataProvider", "resourceType": "String"}]})");
  ASSERT_EQ(data.catalogLocations.size(), 1u);
  // The primary key is taken from the entry's "keys" list, since runtime data has no "primaryKey"
  // field.
  EXPECT_EQ(data.catalogLocations[0]->PrimaryKey(), "CatalogHash");
  EXPECT_EQ(data.catalogLocations[0]->InternalId(), "{X}/catalog_1000.hash");
  EXPECT_EQ(RuntimeData::Parse(data.Write()).Write(), data.Write());
  EXPECT_THROW(RuntimeData::Parse("nope"), std::invalid_argument);
}

}  // namespace
}  // namespace engine
