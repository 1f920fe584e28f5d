/*
 * Tests the loaders through whole bundles: each test adds entries to the fixture's writer, builds
 * the file once, and loads assets by name from the result. Good entries are checked value by value
 * against their JSON, and bad ones by the single error each leaves in the world's log. The last
 * test registers its own loader on the world and shows how the bundle treats one that throws,
 * returns nothing or asks for the asset being loaded.
 */
#include "engine/content/asset_loaders.h"

#include <gtest/gtest.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_writer.h"
#include "engine/core/world.h"
#include "testing/expected.h"
#include "testing/test_world.h"

namespace engine {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// An asset type the built-ins do not know, as prefabs and scenes are to them.
class Blob : public Asset {
  ENGINE_ASSET(Blob)
  Blob(std::string name, std::size_t size) : Asset(std::move(name)), size(size) {}
  // The number of bytes the loader was given, which is enough to show that the entry's content
  // reached it.
  std::size_t size;
};

class AssetLoadersTest : public ::testing::Test {
 protected:
  // Puts a texture and a text into every bundle: the texture for sprites and materials to refer
  // to, the text as an asset of the wrong type for them. The texture is 16x8, so a mix-up of width
  // and height would show.
  AssetLoadersTest() : writer("ui") {
    Texture2D pixels("p", 16, 8);
    EXPECT_TRUE(writer.Add("Assets/UI/icons.png", "Texture2D", pixels.EncodeToPng()));
    EXPECT_TRUE(writer.Add("Assets/Scripts/Main.txt", "TextAsset", Bytes("return 1")));
  }

  // Writes whatever has been added so far, so all Add calls of a test come before it. If the write
  // fails, the test is marked as failed but the load is still tried.
  std::shared_ptr<AssetBundle> Build() {
    const auto path = (world.Root() / "ui.bundle").string();
    Status written = writer.Write(path);
    EXPECT_TRUE(written) << written.error().message;
    return testing::Held(AssetBundle::LoadFromFile(path));
  }

  testing::TestWorld world;
  BundleWriter writer;
};

TEST_F(AssetLoadersTest, SpritesCutTheirTextureFromTheSameBundle) {
  // The right half of the 16x8 texture, with x + width reaching the edge at 16.
  EXPECT_TRUE(writer.Add("sword", "Sprite",
                         Bytes(R"({"texture": "Assets/UI/icons.png", "rect": [8, 0, 8, 8],
                       "pivot": [0, 1], "pixelsPerUnit": 32})")));
  // Leaves out pivot and pixelsPerUnit, so the checks on it below cover the defaults.
  EXPECT_TRUE(writer.Add("shield", "Sprite",
                         Bytes(R"({"texture": "Assets/UI/icons.png", "rect": [0, 0, 8, 8]})")));
  auto bundle = Build();

  auto sword = bundle->LoadAsset<Sprite>("sword");
  ASSERT_NE(sword, nullptr);
  // The same object, not an equal one: the sprite's texture and the texture loaded by name are
  // shared within the bundle.
  EXPECT_EQ(sword->GetTexture(), bundle->LoadAsset("Assets/UI/icons.png"));
  EXPECT_EQ(sword->GetRect().x, 8.0f);
  EXPECT_EQ(sword->GetRect().width, 8.0f);
  EXPECT_EQ(sword->GetPivot(), Vector2(0, 1));
  EXPECT_EQ(sword->PixelsPerUnit(), 32.0f);
  auto shield = bundle->LoadAsset<Sprite>("shield");
  ASSERT_NE(shield, nullptr);
  EXPECT_EQ(shield->GetPivot(), Vector2(0.5f, 0.5f));
  EXPECT_EQ(shield->PixelsPerUnit(), 100.0f);
  EXPECT_EQ(shield->GetTexture(), sword->GetTexture());
}

TEST_F(AssetLoadersTest, AtlasesMaterialsAndAudioClipsReadTheirJson) {
  EXPECT_TRUE(writer.Add("sword", "Sprite",
                         Bytes(R"({"texture": "Assets/UI/icons.png", "rect": [0, 0, 8, 8]})")));
  EXPECT_TRUE(
      writer.Add("icons", "SpriteAtlas", Bytes(R"({"tag": "Icons", "sprites": ["sword"]})")));
  EXPECT_TRUE(
      writer.Add("ui.mat", "Material", Bytes(R"({"shader": "UI/Default", "floats": {"_Cutoff": 0.5},
      "ints": {"_Stencil": -3}, "colors": {"_Color": [1, 0.5, 0, 1]},
      "textures": {"_MainTex": "Assets/UI/icons.png"}, "keywords": ["OUTLINE_ON"]})")));
  // The numbers agree with each other: 1.5 seconds at 44100 per second make 66150 samples.
  EXPECT_TRUE(
      writer.Add("click.wav", "AudioClip",
                 Bytes(R"({"length": 1.5, "frequency": 44100, "channels": 2, "samples": 66150})")));
  auto bundle = Build();

  auto atlas = bundle->LoadAsset<SpriteAtlas>("icons");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->Tag(), "Icons");
  // The atlas finds the sprite by its asset name and holds the object the bundle also gives out.
  EXPECT_EQ(atlas->GetSprite("sword"), bundle->LoadAsset("sword"));

  auto material = bundle->LoadAsset<Material>("ui.mat");
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->ShaderName(), "UI/Default");
  // Exact comparison works because 0.5, like the 1.5 below, has an exact float form.
  EXPECT_EQ(material->GetFloat("_Cutoff"), 0.5f);
  // A material's ints may be negative, unlike the counts of an audio clip.
  EXPECT_EQ(material->GetInt("_Stencil"), -3);
  EXPECT_EQ(material->GetColor("_Color").g, 0.5f);
  EXPECT_EQ(material->GetTextureName("_MainTex"), "Assets/UI/icons.png");
  EXPECT_TRUE(material->IsKeywordEnabled("OUTLINE_ON"));

  auto clip = bundle->LoadAsset<AudioClip>("click.wav");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->Length(), 1.5f);
  EXPECT_EQ(clip->Frequency(), 44100);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->Samples(), 66150);
}

TEST_F(AssetLoadersTest, MalformedAssetsFailToLoadWithTheReasonLogged) {
  struct Case {
    std::string type;
    std::string bytes;
    std::string reason;
  };
  // Each reason is a part of the logged message. Some come from the loaders' own checks, others,
  // such as "parse error", "type_error" and "out_of_range", from the JSON library whose exceptions
  // pass through. The rect case starts at 12 and is 8 wide, so it ends at 20 in a texture 16 wide;
  // the colour case gives two of the four components.
  const std::vector<Case> cases = {
      {"Texture2D", "not a png", "not a readable PNG"},
      {"Sprite", "{", "parse error"},
      {"Sprite", R"({"texture": "missing.png", "rect": [0, 0, 1, 1]})",
       "no Texture2D asset 'missing.png'"},
      {"Sprite", R"({"texture": "Assets/Scripts/Main.txt", "rect": [0, 0, 1, 1]})",
       "no Texture2D asset 'Assets/Scripts/Main.txt'"},
      {"Sprite", R"({"texture": "Assets/UI/icons.png", "rect": [12, 0, 8, 8]})",
       "the rect lies outside the 16x8 texture"},
      {"Sprite", R"({"texture": "Assets/UI/icons.png", "rect": [0, 0, 1, 1], "pixelsPerUnit": 0})",
       "pixelsPerUnit must be positive"},
      {"SpriteAtlas", R"({"tag": "t", "sprites": ["missing"]})", "no Sprite asset 'missing'"},
      {"Material", R"({"shader": "s", "ints": {"_Stencil": 1.5}})", "whole number"},
      {"Material", R"({"shader": "s", "colors": {"_Color": [1, 0]}})", "out_of_range"},
      {"AudioClip", R"({"length": 1, "frequency": 1e20, "channels": 1, "samples": 1})",
       "frequency must be a whole number"},
      {"AudioClip", R"({"length": 1, "frequency": 1, "channels": -2, "samples": 1})",
       "channels must be a whole number"},
      {"AudioClip", "[]", "type_error"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The writer takes these bytes as they are; they are parsed only when the asset is loaded.
    // That is why one bundle can hold all the bad cases and still open.
    EXPECT_TRUE(writer.Add("case" + std::to_string(i), cases[i].type, Bytes(cases[i].bytes)));
  }
  auto bundle = Build();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "case" + std::to_string(i);
    SCOPED_TRACE(name);
    // Clearing first makes the count below belong to this case alone.
    world.ClearLogs();
    EXPECT_EQ(bundle->LoadAsset(name), nullptr);
    const auto errors = world.Messages(LogType::Error);
    // One error for each failed load, even where a sprite or atlas fails because of an asset it
    // refers to: the lookup that misses adds no message of its own.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Failed to load asset '" + name + "' of type '" + cases[i].type),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find(cases[i].reason), std::string::npos) << errors[0];
  }
}

TEST_F(AssetLoadersTest, RegisteredLoadersServeNewTypesAndTheirFailuresAreLogged) {
  auto& loaders = world->Service<AssetLoaders>();
  // The entry's own bytes choose how this loader behaves, so one registration covers success, an
  // exception, a null result and a load of itself.
  loaders.Register("Blob",
                   [](const std::string& name, const std::vector<std::uint8_t>& bytes,
                      AssetBundle& bundle) -> std::shared_ptr<Asset> {
                     if (bytes == Bytes("throw")) throw std::runtime_error("blob refused");
                     if (bytes == Bytes("null")) return nullptr;
                     // Asks for the asset whose load is still running. The bundle has to notice
                     // this, or the loader would be called again without end.
                     if (bytes == Bytes("self")) return bundle.LoadAsset(name);
                     return std::make_shared<Blob>(name, bytes.size());
                   });
  EXPECT_TRUE(writer.Add("good", "Blob", Bytes("12345")));
  EXPECT_TRUE(writer.Add("throws", "Blob", Bytes("throw")));
  EXPECT_TRUE(writer.Add("null", "Blob", Bytes("null")));
  EXPECT_TRUE(writer.Add("self", "Blob", Bytes("self")));
  // Writing does not require a loader for the type; the lack of one shows only when the asset is
  // loaded.
  EXPECT_TRUE(writer.Add("unknown", "Gadget", Bytes("?")));
  auto bundle = Build();

  auto good = bundle->LoadAsset<Blob>("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->size, 5u);
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {"throws", "blob refused"},
           {"null", "the loader returned nothing"},
           {"unknown", "no loader is registered for the type"}}) {
    world.ClearLogs();
    EXPECT_EQ(bundle->LoadAsset(name), nullptr) << name;
    ASSERT_EQ(world.Messages(LogType::Error).size(), 1u) << name;
    EXPECT_NE(world.Messages(LogType::Error)[0].find(reason), std::string::npos) << name;
  }
  world.ClearLogs();
  EXPECT_EQ(bundle->LoadAsset("self"), nullptr);
  // The message names the cycle as the cause.
  EXPECT_TRUE(world.Logged(LogType::Error,
                           "Failed to load asset 'self' of type 'Blob' from AssetBundle 'ui': it "
                           "refers to itself"));

  // The open bundle uses the replacement at once, so the loader is looked up at each load, not
  // when the bundle opens. "throws" failed before and succeeds now, which shows that a failure is
  // not remembered.
  loaders.Register("Blob", [](const std::string& name, const std::vector<std::uint8_t>&,
                              AssetBundle&) { return std::make_shared<Blob>(name, 0); });
  EXPECT_NE(bundle->LoadAsset("throws"), nullptr);
}

}  // namespace
}  // namespace engine
