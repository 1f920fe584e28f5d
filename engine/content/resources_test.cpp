#include "engine/content/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/prefab_asset.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class ResourcesTest : public ::testing::Test {
 protected:
  fs::path Folder() { return fs::path(world->GetPaths().streamingAssetsPath) / "Resources"; }

  void Put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void PutResource(const std::string& path, const std::string& bytes) {
    Put(Folder() / path, bytes);
  }
  static std::string Png() {
    auto png = Texture2D("pixel", 1, 1).EncodeToPng();
    return {png.begin(), png.end()};
  }
  static std::string Text(const std::shared_ptr<Asset>& asset) {
    auto text = std::dynamic_pointer_cast<TextAsset>(asset);
    return text ? std::string(text->Text()) : "(not a text asset)";
  }

  testing::TestWorld world;
  Resources& resources = world->Service<Resources>();
};

TEST_F(ResourcesTest, ThePathsFirstFileInExtensionOrderIsLoaded) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {".prefab", R"({"name": "Canvas"})"},
      {".png", Png()},
      {".txt", "text"},
      {".json", "{}"},
      {".bytes", "bytes"},
      {".mat", R"({"shader": "Unlit", "floats": {"_Glow": 2}})"},
  };
  // Path N holds the files from the Nth extension on.
  for (size_t first = 0; first < files.size(); ++first) {
    for (size_t i = first; i < files.size(); ++i) {
      PutResource("UI/" + std::to_string(first) + files[i].first, files[i].second);
    }
  }
  auto prefab = std::dynamic_pointer_cast<PrefabAsset>(resources.Load("UI/0"));
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->Name(), "0");
  EXPECT_EQ(prefab->Root()->Name(), "Canvas");
  auto texture = std::dynamic_pointer_cast<Texture2D>(resources.Load("UI/1"));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 1);
  EXPECT_EQ(Text(resources.Load("UI/2")), "text");
  EXPECT_EQ(Text(resources.Load("UI/3")), "{}");
  EXPECT_EQ(Text(resources.Load("UI/4")), "bytes");
  auto material = std::dynamic_pointer_cast<Material>(resources.Load("UI/5"));
  ASSERT_TRUE(material);
  EXPECT_EQ(material->ShaderName(), "Unlit");
  EXPECT_EQ(material->GetFloat("_Glow"), 2);
  EXPECT_TRUE(world.Messages(LogType::Error).empty());
}

TEST_F(ResourcesTest, LoadsAreCachedAndRegisteredAssetsWin) {
  PutResource("Data/config.txt", "first");
  auto first = resources.Load("Data/config");
  PutResource("Data/config.txt", "second");
  EXPECT_EQ(resources.Load("Data/config"), first);

  auto registered = std::make_shared<TextAsset>("config", std::vector<std::uint8_t>{'r'});
  resources.Register("Data/config", registered);
  resources.Register("Only/Registered", registered);
  EXPECT_EQ(resources.Load("Data/config"), registered);
  EXPECT_EQ(resources.Load("Only/Registered"), registered);

  world->DestroyImmediate(*registered);
  EXPECT_EQ(Text(resources.Load("Data/config")), "second");
}

TEST_F(ResourcesTest, WhatCannotLoadGivesNullAndAnError) {
  PutResource("Broken.prefab", R"({"components": [{"type": "Nope"}]})");
  PutResource("Garbled.png", "not a png");
  EXPECT_FALSE(resources.Load("Missing"));
  EXPECT_FALSE(resources.Load("Broken"));
  EXPECT_FALSE(resources.Load("Garbled"));
  EXPECT_EQ(world.Messages(LogType::Error),
            (std::vector<std::string>{
                "Resources: cannot load 'Missing': no such resource",
                "Resources: cannot load 'Broken': New Game Object, component 0 'Nope': unknown "
                "component type",
                "Resources: cannot load 'Garbled': the file is not a readable PNG"}));
  EXPECT_EQ(world->GetScenes().TemplateScene().RootCount(), 0u);
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheFolderAreRefused) {
  Put(world.Root() / "secret.txt", "secret");
  Put(world.Root() / "outside" / "note.txt", "secret");
  PutResource("Inside/ok.txt", "ok");
  fs::create_symlink(world.Root() / "secret.txt", Folder() / "Linked.txt");
  fs::create_directories(Folder() / "Links");
  fs::create_directory_symlink(world.Root() / "outside", Folder() / "Links" / "Out");

  const std::vector<std::string> hostile = {
      "",
      "../secret",
      "Inside/../../secret",
      "/etc/hostname",
      "Inside\\ok",
      std::string("Ins\0ide/ok", 10),
      "Linked",
      "Links/Out/note",
  };
  for (const std::string& path : hostile) {
    SCOPED_TRACE(path);
    world.ClearLogs();
    EXPECT_FALSE(resources.Load(path));
    EXPECT_EQ(world.Messages(LogType::Error).size(), 1u);
  }
  EXPECT_EQ(Text(resources.Load("Inside/ok")), "ok");
  EXPECT_EQ(Text(resources.Load("Inside/./ok")), "ok");
}

TEST_F(ResourcesTest, AnAsyncLoadCompletesInTheNextFramesContentPhase) {
  PutResource("Data/config.json", R"({"a": 1})");
  std::vector<std::string> seen;
  ResourceRequest request = resources.LoadAsync("Data/config");
  request.Completed([&](ResourceRequest& done) {
    seen.push_back("first " + Text(done.Asset()));
    // Added once done: runs in a later frame, not inside this call.
    done.Completed([&](ResourceRequest&) { seen.push_back("late"); });
  });
  EXPECT_FALSE(request.IsDone());
  EXPECT_FALSE(request.Asset());
  ResourceRequest missing = resources.LoadAsync("Missing");
  missing.Completed([&](ResourceRequest& done) { seen.push_back(done.Asset() ? "?" : "none"); });
  EXPECT_TRUE(seen.empty());

  world.Step();
  EXPECT_TRUE(request.IsDone());
  EXPECT_EQ(request.Asset(), resources.Load("Data/config"));
  EXPECT_TRUE(missing.IsDone());
  EXPECT_EQ(seen, (std::vector<std::string>{"first {\"a\": 1}", "none"}));

  world.Step();
  EXPECT_EQ(seen.back(), "late");
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ResourcesTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
  PutResource("Data/config.txt", "x");
  int ran = 0;
  ResourceRequest request = resources.LoadAsync("Data/config");
  request.Completed([](ResourceRequest&) { throw std::runtime_error("callback failed"); });
  request.Completed([&](ResourceRequest&) { ++ran; });
  resources.LoadAsync("Data/config").Completed([&](ResourceRequest&) { ++ran; });
  world.Step();
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(world.Logged(LogType::Exception, "callback failed"));
}

}  // namespace
}  // namespace engine
