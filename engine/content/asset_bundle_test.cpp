/*
 * Writes bundles into the test world's root folder, loads them from the path or from their bytes,
 * and checks either the assets that come out or the reason for a refusal. Well-formed bundles come
 * from BundleWriter; WriteRawZip is used where a test must dictate the index text, the entry names
 * or their order. Load failures of single assets are read back from the world's log, and custom
 * loaders are registered on the world before the bundle that needs them loads an asset. gtest
 * builds the fixture anew for each test, so the tests can reuse file names.
 */
#include "engine/content/asset_bundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/content/asset_loaders.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/crc.h"
#include "engine/core/ref.h"
#include "testing/expected.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using ::testing::Bytes;
using ::testing::ReadBytes;

// Writes a zip exactly as given, names and all, which BundleWriter would refuse to.
void WriteRawZip(const std::filesystem::path& path,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  // ZIP_TRUNCATE discards what an earlier pass left at the path, so loops can write case after
  // case to one file name.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, content] : entries) {
    // The final 0 tells libzip not to free the buffer. libzip does not copy it either, so the
    // strings in entries must stay alive and unchanged until zip_close has read them.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
  }
  // libzip writes the file only on closing, so errors in the sources or the output surface here.
  // As with the other asserts in this helper, a failure returns from the helper alone and the
  // calling test goes on.
  ASSERT_EQ(zip_close(archive), 0);
}

// Splices the text into the index unescaped. Several assets need their own commas between them,
// and a caller may pass deliberately odd JSON.
std::string Index(const std::string& assets) {
  return R"({"name": "ui", "assets": [)" + assets + "]}";
}

class AssetBundleTest : public ::testing::Test {
 protected:
  // A failed write is a non-fatal failure: the path is still returned, and the load that follows
  // then reports its own error.
  std::string WriteBundle(BundleWriter& writer, const std::string& file = "ui.bundle") {
    const auto path = (world.Root() / file).string();
    Status written = writer.Write(path);
    EXPECT_TRUE(written) << written.error().message;
    return path;
  }

  // The assets are added against name order, Scripts before Data, so a sorted listing cannot just
  // be the order of the Add calls.
  std::string TwoTextsBundle() {
    BundleWriter writer("ui");
    EXPECT_TRUE(writer.Add("Assets/Scripts/Main.txt", "TextAsset", Bytes("return 1")));
    EXPECT_TRUE(writer.Add("Assets/Data/config.json", "TextAsset", Bytes("{}")));
    return WriteBundle(writer);
  }

  std::string Refusal(const std::string& path) {
    return testing::FailureText(AssetBundle::LoadFromFile(path));
  }

  // As a fixture member it outlives the locals of a test body, so bundles, assets and Refs held
  // there go before the world does.
  testing::TestWorld world;
};

TEST_F(AssetBundleTest, ListsItsAssetsAndLoadsEachOnceByNameAndType) {
  auto bundle = testing::Held(AssetBundle::LoadFromFile(TwoTextsBundle()));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->Name(), "ui");
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"Assets/Data/config.json", "Assets/Scripts/Main.txt"}));
  EXPECT_TRUE(bundle->Contains("Assets/Scripts/Main.txt"));
  EXPECT_FALSE(bundle->Contains("Assets/Scripts/Other.txt"));
  EXPECT_EQ(bundle->TypeOf("Assets/Scripts/Main.txt"), "TextAsset");
  // An unknown name gives an empty type rather than an error.
  EXPECT_EQ(bundle->TypeOf("Assets/Scripts/Other.txt"), "");

  auto main = bundle->LoadAsset<TextAsset>("Assets/Scripts/Main.txt");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Text(), "return 1");
  EXPECT_EQ(main->Name(), "Assets/Scripts/Main.txt");
  // Pointer equality shows that the first load is kept: asking again, with or without the type,
  // gives the same object.
  EXPECT_EQ(bundle->LoadAsset("Assets/Scripts/Main.txt"), main);
  EXPECT_EQ(bundle->LoadAsset("Assets/Scripts/Main.txt", "TextAsset"), main);
  // A wrong type and an unknown name are both ordinary misses. They return null, and the log check
  // at the end shows that neither writes a message.
  EXPECT_EQ(bundle->LoadAsset("Assets/Scripts/Main.txt", "Texture2D"), nullptr);
  EXPECT_EQ(bundle->LoadAsset<Texture2D>("Assets/Scripts/Main.txt"), nullptr);
  EXPECT_EQ(bundle->LoadAsset("Assets/Scripts/Other.txt"), nullptr);
  EXPECT_TRUE(world.Logs().empty());
}

TEST_F(AssetBundleTest, LoadsFromMemoryAsFromTheFile) {
  auto bundle = testing::Held(AssetBundle::LoadFromMemory(ReadBytes(TwoTextsBundle())));
  ASSERT_NE(bundle, nullptr);
  auto config = bundle->LoadAsset<TextAsset>("Assets/Data/config.json");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->Text(), "{}");
}

TEST_F(AssetBundleTest, LoadsOnlyWhenAGivenCrcMatchesTheWholeFile) {
  const auto path = TwoTextsBundle();
  // The checksum covers the archive file as a whole, so it is taken from the finished file and
  // serves for the in-memory load of the same bytes too.
  const std::uint32_t crc = *FileCrc32(path);
  EXPECT_NE(testing::Held(AssetBundle::LoadFromFile(path, crc)), nullptr);
  EXPECT_NE(testing::Held(AssetBundle::LoadFromMemory(ReadBytes(path), crc)), nullptr);

  std::string error = testing::FailureText(AssetBundle::LoadFromFile(path, crc + 1));
  // The full text is compared here, so the wording, the order of the two numbers and the quoted
  // path are all fixed by this test.
  EXPECT_EQ(error, "CRC mismatch: expected " + std::to_string(crc + 1) + ", calculated " +
                       std::to_string(crc) + " from the data. Will not load AssetBundle file '" +
                       path + "'");
  error = testing::FailureText(AssetBundle::LoadFromMemory(ReadBytes(path), crc + 1));
  EXPECT_NE(error.find("Will not load AssetBundle in memory"), std::string::npos) << error;
}

TEST_F(AssetBundleTest, RefusesArchivesItCannotTrustWithTheReason) {
  // A complete asset record. Alone it points at an entry the archive lacks; joined to itself by a
  // comma it makes a duplicate name.
  const std::string text = R"({"name": "Main", "type": "TextAsset", "entry": "assets/0"})";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string reason;
  };
  // Each reason is only a part of the expected message, so parser detail may surround it. The last
  // three cases put the odd name on an archive entry instead of in the index, which shows that the
  // names in the archive are checked as well.
  const std::vector<Case> cases = {
      {"no index", {{"assets/0", "x"}}, "the archive has no bundle.json"},
      {"index not JSON", {{"bundle.json", "{"}}, "malformed bundle.json"},
      {"index an array", {{"bundle.json", "[]"}}, "malformed bundle.json"},
      {"no bundle name", {{"bundle.json", R"({"assets": []})"}}, "malformed bundle.json"},
      {"empty bundle name", {{"bundle.json", R"({"name": "", "assets": []})"}}, "name is empty"},
      {"asset list not a list",
       {{"bundle.json", R"({"name": "ui", "assets": {"a": {}}})"}},
       "malformed bundle.json"},
      {"asset without type",
       {{"bundle.json", Index(R"({"name": "Main", "entry": "assets/0"})")}, {"assets/0", "x"}},
       "malformed bundle.json"},
      {"entry the archive lacks",
       {{"bundle.json", Index(text)}},
       "asset 'Main' names the entry 'assets/0', which the archive lacks"},
      {"asset listed twice",
       {{"bundle.json", Index(text + "," + text)}, {"assets/0", "x"}},
       "asset 'Main' is listed twice"},
      {"escaping archive name",
       {{"bundle.json", Index("")}, {"../evil", "x"}},
       "unsafe entry name '../evil'"},
      {"absolute archive name", {{"bundle.json", Index("")}, {"/etc/evil", "x"}}, "unsafe entry"},
      {"back-slash archive name", {{"bundle.json", Index("")}, {"a\\b", "x"}}, "unsafe entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = world.Root() / "hostile.bundle";
    WriteRawZip(path, c.entries);
    const std::string error = Refusal(path.string());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Whatever the reason, the message must also name the file that was refused.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST_F(AssetBundleTest, RefusesIndexNamesThatCouldEscapeAFolder) {
  // Spliced into JSON text, where the fifth escapes a back-slash and the sixth a NUL.
  const std::vector<std::string> unsafe = {"/etc/passwd", "../x",      "a/../../x", "..",
                                           "a\\\\b",      "a\\u0000b", ""};
  for (const auto& name : unsafe) {
    // Each name is tried once as the asset's name and once as its entry, with the other field set
    // to a plain value, so the reason shows which field was refused.
    for (const std::string field : {"name", "entry"}) {
      SCOPED_TRACE(field + " " + name);
      const std::string asset = field == "name"
                                    ? R"({"name": ")" + name + R"(", "type": "T", "entry": "a"})"
                                    : R"({"name": "a", "type": "T", "entry": ")" + name + R"("})";
      const std::string reason = field == "name" ? "unsafe asset name" : "unsafe entry name";
      const auto path = world.Root() / "hostile.bundle";
      // The archive does hold an entry "a". When the asset name is under test, the refusal
      // therefore cannot come from a missing entry.
      WriteRawZip(path, {{"bundle.json", Index(asset)}, {"a", "x"}});
      const std::string error = Refusal(path.string());
      EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
  }
}

TEST_F(AssetBundleTest, RefusesMissingEmptyForeignAndTruncatedFiles) {
  for (const char* unreadable : {"missing.bundle", "folder.bundle"}) {
    const std::string path = (world.Root() / unreadable).string();
    // Makes the second path exist but as a directory, which cannot be read as a file. Repeating
    // the call is harmless, since an existing directory is not an error.
    std::filesystem::create_directories(world.Root() / "folder.bundle");
    // Only the start of the message is compared, because what follows the colon is the cause of
    // the failed read and is not fixed here.
    EXPECT_TRUE(Refusal(path).starts_with("Could not read the AssetBundle file '" + path + "': "))
        << Refusal(path);
  }
  // A zip keeps its directory at the end of the file, so losing even the last byte makes it
  // unreadable. The cuts below drop one byte, drop half, and keep just the first four.
  const auto valid = ReadBytes(TwoTextsBundle());
  const std::string notZip = "not a readable zip archive";
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{}, "the archive has no bundle.json"},  // libzip reads no bytes as an empty archive
      {Bytes("plain text, not a zip archive"), notZip},
      {{valid.begin(), valid.end() - 1}, notZip},
      {{valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2)}, notZip},
      {{valid.begin(), valid.begin() + 4}, notZip},
  };
  for (const auto& [bytes, reason] : cases) {
    const std::string error = testing::FailureText(AssetBundle::LoadFromMemory(bytes));
    // The byte count in the failure message tells which case went wrong.
    EXPECT_NE(error.find(reason), std::string::npos) << bytes.size() << ": " << error;
  }
}

TEST_F(AssetBundleTest, AnEntryWithCorruptBytesFailsToLoadAndIsLogged) {
  const auto path = world.Root() / "corrupt.bundle";
  WriteRawZip(path, {{"bundle.json", Index(R"({"name": "Main", "type": "TextAsset", "entry": "a"},
                                               {"name": "Other", "type": "TextAsset", "entry": "b"})")},
                     {"a", "UNIQUE-PAYLOAD"},
                     {"b", "fine"}});
  auto bytes = ReadBytes(path);
  const std::string payload = "UNIQUE-PAYLOAD";
  // The search works only if the payload sits in the archive uncompressed. The assert below stops
  // the test when it does not, before anything is written through the end iterator.
  auto at = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.end());
  ASSERT_NE(at, bytes.end());
  *at = 'X';  // the stored entry no longer matches its CRC

  // The changed byte belongs to one asset's content, not to the index, so the bundle itself still
  // loads and the damage shows only when that entry is read.
  auto bundle = testing::Held(AssetBundle::LoadFromMemory(bytes));
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->LoadAsset("Main"), nullptr);
  const auto errors = world.Messages(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // cause after it open.
  EXPECT_EQ(
      errors[0].rfind("Failed to load asset 'Main' of type 'TextAsset' from AssetBundle 'ui': ", 0),
      0u)
      << errors[0];
  // One bad entry does not affect the others in the same bundle.
  EXPECT_NE(bundle->LoadAsset("Other"), nullptr);
}

TEST_F(AssetBundleTest, UnloadDestroysTheBundleAndOnRequestWhatItLoaded) {
  for (bool unloadAllLoadedObjects : {true, false}) {
    SCOPED_TRACE(unloadAllLoadedObjects);
    auto bundle = testing::Held(AssetBundle::LoadFromFile(TwoTextsBundle()));
    ASSERT_NE(bundle, nullptr);
    auto asset = bundle->LoadAsset<TextAsset>("Assets/Scripts/Main.txt");
    // The shared pointers keep both objects in memory for the whole pass, while a Ref compares
    // equal to null once its object is destroyed. The Refs therefore show destruction apart from
    // the freeing of memory.
    Ref<TextAsset> main(asset);
    Ref<AssetBundle> held(bundle);

    bundle->Unload(unloadAllLoadedObjects);
    EXPECT_TRUE(held == nullptr);
    // The asset must be gone exactly when the flag is true; with false it outlives its bundle.
    EXPECT_EQ(main == nullptr, unloadAllLoadedObjects);
    // Calling the bundle still works because the local shared pointer owns it. It serves nothing
    // any more, even when the asset it loaded survived.
    EXPECT_EQ(bundle->LoadAsset("Assets/Scripts/Main.txt"), nullptr);
    EXPECT_FALSE(bundle->Contains("Assets/Scripts/Main.txt"));
  }
}

// Records its name when it goes.
class TrackedAsset : public TextAsset {
 public:
  // The vector is held by reference and must outlive each asset made with it.
  TrackedAsset(std::string name, std::vector<std::uint8_t> bytes,
               std::vector<std::string>& destroyed)
      : TextAsset(std::move(name), std::move(bytes)), destroyed_(destroyed) {}
  // Runs when the last owner lets go, which can be later than the moment the asset is destroyed in
  // the engine's sense. Name() still works here, since the base part is torn down after this body.
  ~TrackedAsset() override { destroyed_.push_back(Name()); }

 private:
  std::vector<std::string>& destroyed_;
};

TEST_F(AssetBundleTest, UnloadDestroysWhatItLoadedInNameOrderWhereverTheIndexListsIt) {
  // The registered loader refers to this local, so every tracked asset has to be freed before the
  // test body ends; the Unload and Step in each pass see to that.
  std::vector<std::string> destroyed;
  world->Service<AssetLoaders>().Register(
      "Tracked", [&destroyed](const std::string& name, std::vector<std::uint8_t> bytes,
                              AssetBundle&) {
        return std::make_shared<TrackedAsset>(name, std::move(bytes), destroyed);
      });
  const std::pair<const char*, std::vector<std::string>> listings[] = {
      {"in name order", {"a", "b", "c", "d"}},
      {"out of name order", {"d", "b", "a", "c"}},
  };
  for (const auto& [listing, names] : listings) {
    SCOPED_TRACE(listing);
    std::string assets;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string& name : names) {
      assets += std::string(assets.empty() ? "" : ",") + R"({"name": ")" + name +
                R"(", "type": "Tracked", "entry": ")" + name + R"("})";
      entries.emplace_back(name, "text " + name);
    }
    // The index goes in front once the loop has gathered all the asset records.
    entries.insert(entries.begin(), {"bundle.json", Index(assets)});
    const auto path = world.Root() / "tracked.bundle";
    WriteRawZip(path, entries);
    auto bundle = testing::Held(AssetBundle::LoadFromFile(path.string()));
    ASSERT_NE(bundle, nullptr);
    // The load order d, a, c is not name order, and b stays unloaded. In the second listing the
    // index order of the loaded three is also d, a, c, so the expected a, c, d can come only from
    // sorting. The results are not kept, so no pointer here delays the destructors.
    for (const char* name : {"d", "a", "c"}) ASSERT_NE(bundle->LoadAsset(name), nullptr) << name;

    // Drops the names recorded in the previous pass.
    destroyed.clear();
    bundle->Unload(true);
    world->Step();  // the destroyed objects are freed at the end of a frame
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "c", "d"}));
  }
}

// A loader may unload the very bundle it loads from; the load still ends with its asset.
TEST_F(AssetBundleTest, ALoaderThatUnloadsItsBundleStillGivesItsAsset) {
  world->Service<AssetLoaders>().Register(
      "Unloading", [](const std::string& name, std::vector<std::uint8_t> bytes, AssetBundle& from) {
        from.Unload(true);
        return std::make_shared<TextAsset>(name, std::move(bytes));
      });
  const auto path = world.Root() / "unloading.bundle";
  // "z" is listed and loaded first, so the unload inside the loader of "b" has an earlier asset to
  // destroy.
  WriteRawZip(path, {{"bundle.json", Index(R"({"name": "z", "type": "TextAsset", "entry": "a"},
                                               {"name": "b", "type": "Unloading", "entry": "b"})")},
                     {"a", "first"},
                     {"b", "second"}});
  auto bundle = testing::Held(AssetBundle::LoadFromFile(path.string()));
  ASSERT_NE(bundle, nullptr);
  Ref<TextAsset> first(bundle->LoadAsset<TextAsset>("z"));
  // The index gives "b" the type "Unloading" although its loader makes a TextAsset, so it is
  // loaded without a type and then cast.
  auto second = std::dynamic_pointer_cast<TextAsset>(bundle->LoadAsset("b"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text(), "second");
  EXPECT_TRUE(first == nullptr);
  // Finishing the load must not bring the unloaded bundle back to life: neither its names nor its
  // earlier assets return.
  EXPECT_FALSE(bundle->Contains("b"));
  EXPECT_EQ(bundle->LoadAsset("z"), nullptr);
}

TEST_F(AssetBundleTest, LoadsAllOfATypeAndTheSpritesWithinAtlasesAndTextures) {
  // The rects below all fit 8x8 pixels; a2 reaches the far corner exactly, at 4 + 4 = 8.
  Texture2D pixels("p", 8, 8);
  BundleWriter writer("ui");
  EXPECT_TRUE(writer.Add("a.png", "Texture2D", pixels.EncodeToPng()));
  EXPECT_TRUE(writer.Add("b.png", "Texture2D", pixels.EncodeToPng()));
  EXPECT_TRUE(writer.Add("a1", "Sprite", Bytes(R"({"texture": "a.png", "rect": [0, 0, 4, 4]})")));
  EXPECT_TRUE(writer.Add("a2", "Sprite", Bytes(R"({"texture": "a.png", "rect": [4, 4, 4, 4]})")));
  EXPECT_TRUE(writer.Add("b1", "Sprite", Bytes(R"({"texture": "b.png", "rect": [0, 0, 8, 8]})")));
  EXPECT_TRUE(
      writer.Add("atlas", "SpriteAtlas", Bytes(R"({"tag": "icons", "sprites": ["b1", "a1"]})")));
  EXPECT_TRUE(writer.Add("notes", "TextAsset", Bytes("notes")));
  auto bundle = testing::Held(AssetBundle::LoadFromFile(WriteBundle(writer)));
  ASSERT_NE(bundle, nullptr);

  auto names = [](const std::vector<std::shared_ptr<Asset>>& assets) {
    std::vector<std::string> result;
    for (const auto& asset : assets) result.push_back(asset->Name());
    return result;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(bundle->LoadAllAssets("Sprite")), (Names{"a1", "a2", "b1"}));
  EXPECT_EQ(names(bundle->LoadAllAssets()).size(), 7u);
  // An atlas gives its sprites in the order its JSON lists them, not by name.
  EXPECT_EQ(names(bundle->LoadAssetWithSubAssets("atlas", "Sprite")), (Names{"b1", "a1"}));
  // A texture's sub-assets are the sprites cut from it, here in name order; b1 uses the other
  // texture and stays out.
  EXPECT_EQ(names(bundle->LoadAssetWithSubAssets("a.png", "Sprite")), (Names{"a1", "a2"}));
  EXPECT_EQ(names(bundle->LoadAssetWithSubAssets("b.png")), (Names{"b1"}));
  // The type filters the sub-assets, and a texture is not a sub-asset of itself.
  EXPECT_TRUE(bundle->LoadAssetWithSubAssets("a.png", "Texture2D").empty());
  EXPECT_TRUE(bundle->LoadAssetWithSubAssets("notes").empty());
  EXPECT_TRUE(bundle->LoadAssetWithSubAssets("missing").empty());
  // Sub-assets are the same objects that a load by name gives, not copies.
  EXPECT_EQ(bundle->LoadAssetWithSubAssets("atlas")[1], bundle->LoadAsset("a1"));
}

}  // namespace
}  // namespace engine
