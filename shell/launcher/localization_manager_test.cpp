/*
 * Checks loading, fallback and lookup of the launcher texts against a provider that serves them
 * from memory and counts its answers. Serve registers the languages a test needs, SwitchAndWait
 * runs one switch to its end, and the tests then compare texts, callback counts, logged errors and
 * the provider's count. That count tells a real load from an answer out of the loaded dictionary.
 * A language that is not served has no location, so its load fails before the provider is asked.
 */
#include "shell/launcher/localization_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/content/resource_locator.h"
#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/text_localization.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace {

using UIKit::LocalizationManager;
using UIKit::TextLocalization;

// The second key has an empty text on purpose, to compare it with a key that does not exist.
constexpr const char* kEnglish = R"({"keys": ["LC_WORD_TEXT_LOADING", "LC_WORD_EMPTY"],
                                     "values": ["Loading...", ""]})";
constexpr const char* kPersian = R"({"keys": ["LC_WORD_TEXT_LOADING"], "values": ["بارگذاری"]})";

// Text assets from memory by internal id; every answer counted.
class TextProvider : public engine::IResourceProvider {
 public:
  const std::string& ProviderId() const override { return id_; }
  void Provide(engine::ProvideHandle handle) override {
    ++provided;
    // Serve adds each location together with its text under the same key, so the lookup finds an
    // entry for every location it registered.
    const std::string& text = texts.at(handle.Location().InternalId());
    // std::any gives back only the exact type it was filled with, hence the cast to a pointer to
    // the base Object.
    handle.Complete(
        std::any(std::static_pointer_cast<engine::Object>(std::make_shared<engine::TextAsset>(
            "text", std::vector<std::uint8_t>(text.begin(), text.end())))));
  }
  void Release(const engine::IResourceLocation&, const std::any&) override {}

  std::map<std::string, std::string> texts;
  int provided = 0;

 private:
  std::string id_ = "Test.TextProvider";
};

class LocalizationTest : public testing::LuaTest {
 protected:
  LocalizationTest() { Bind(&UIKit::AddLauncherLuaBindings); }

  // Serves the texts of these languages; others have no asset at all.
  void Serve(const std::map<std::string, std::string>& languages) {
    // The catalog is taken from the current world and not from the fixture's member, so this also
    // works for the fresh worlds of the fallback test.
    auto& catalog = engine::World::Current().Service<engine::ContentCatalog>();
    catalog.AddProvider(provider);
    auto locations = std::make_shared<engine::ResourceLocationMap>("texts");
    for (const auto& [language, text] : languages) {
      // The key must equal the path the manager builds, for example "Assets/Res/Text/Iran.txt".
      const std::string key = std::string(LocalizationManager::kTextFolder) + language + ".txt";
      provider->texts[key] = text;
      locations->Add(key, std::make_shared<engine::ResourceLocation>(
                              key, key, provider->ProviderId(), "TextAsset"));
    }
    catalog.AddResourceLocator(locations);
  }

  static LocalizationManager& Manager() { return LocalizationManager::Instance(); }

  // The flag is cleared first, or one left from an earlier load would end the wait at once. Use
  // this only for switches that load: a switch to the language already loaded returns early and
  // leaves the flag false.
  void SwitchAndWait(const std::string& language, UIKit::GameVoidDelegate callback = nullptr) {
    LocalizationManager::SetInitialize(false);
    Manager().SwitchLanguage(language, std::move(callback));
    ASSERT_TRUE(stepping->StepUntil([] { return LocalizationManager::Initialize(); }));
  }

  engine::Ref<TextLocalization> MakeLabel(const std::string& key) {
    auto object = engine::SceneObject::Create(key);
    object->AddComponent<engine::RectTransform>();
    // The object stays inactive while the label is added and set up, so the label first becomes
    // active with its key and its flag in place.
    object->SetActive(false);
    auto label = object->AddComponent<TextLocalization>();
    label->textID = key;
    label->isLocalizationEnabled = true;
    object->SetActive(true);
    return label;
  }

  testing::TestWorld world;
  // SwitchAndWait steps through this pointer, so a test that makes another world current has to
  // redirect it.
  testing::TestWorld* stepping = &world;  // the current World
  std::shared_ptr<TextProvider> provider = std::make_shared<TextProvider>();
};

TEST_F(LocalizationTest, LookupsOfMissingAndUnknownKeys) {
  Serve({{"English", kEnglish}});
  SwitchAndWait("English");
  EXPECT_EQ(Manager().GetValue(std::nullopt), "[INVALID Text ID]");
  EXPECT_EQ(Manager().GetValue("LC_WORD_TEXT_LOADING"), "Loading...");
  EXPECT_EQ(Manager().GetValue("LC_WORD_UNKNOWN"), "");
  EXPECT_EQ(Manager().GetValue("LC_WORD_EMPTY"), "");
}

// The first switch loads although "English" is already the current language, because the
// dictionary is empty.
TEST_F(LocalizationTest, SwitchingToTheLoadedLanguageAnswersAtOnceAndLoadsNothing) {
  Serve({{"English", kEnglish}});
  int calls = 0;
  // The same language with nothing loaded yet does load.
  SwitchAndWait("English", [&] { ++calls; });
  ASSERT_EQ(calls, 1);
  ASSERT_EQ(provider->provided, 1);
  Manager().SwitchLanguage("English", [&] { ++calls; });
  // The callback has run before any frame is stepped, so it was called inside SwitchLanguage. The
  // three frames after it would expose a late load or a second call.
  EXPECT_EQ(calls, 2);
  world.Step(3);
  EXPECT_EQ(provider->provided, 1);
  EXPECT_EQ(calls, 2);
}

TEST_F(LocalizationTest, LoadsRefreshEnabledLabelsOnly) {
  Serve({{"English", kEnglish}, {"Iran", kPersian}});
  auto first = MakeLabel("LC_WORD_TEXT_LOADING");
  auto second = MakeLabel("LC_WORD_TEXT_LOADING");
  EXPECT_EQ(first->Text(), "");
  SwitchAndWait("English");
  EXPECT_EQ(first->Text(), "Loading...");
  EXPECT_EQ(second->Text(), "Loading...");

  // A disabled label misses the refresh and keeps its old text. Enabling it again reads the loaded
  // dictionary at once, without another load.
  second->SetEnabled(false);
  SwitchAndWait("Iran");
  EXPECT_EQ(first->Text(), "بارگذاری");
  EXPECT_EQ(second->Text(), "Loading...");
  second->SetEnabled(true);
  EXPECT_EQ(second->Text(), "بارگذاری");
}

// Each broken text costs one logged error and one further load. The callback given for "Iran" runs
// once, after the English texts are in place.
TEST_F(LocalizationTest, TextsThatFailToLoadFallBackToEnglishOnce) {
  const std::map<std::string, std::string> broken[] = {
      {},                                                           // no asset
      {{"Iran", "{\"keys\": [\"A\""}},                              // malformed JSON
      {{"Iran", R"({"keys": ["A", "A"], "values": ["1", "2"]})"}},  // a repeated key
  };
  for (const auto& texts : broken) {
    // A new world and a new provider for each case keep earlier texts, errors and localizers out
    // of the counts.
    testing::TestWorld fresh;
    stepping = &fresh;
    provider = std::make_shared<TextProvider>();
    auto served = texts;
    served["English"] = kEnglish;
    Serve(served);
    int calls = 0;
    SwitchAndWait("Iran", [&] { ++calls; });
    EXPECT_EQ(LocalizationManager::curLanguage(), "English");
    EXPECT_EQ(Manager().GetValue("LC_WORD_TEXT_LOADING"), "Loading...");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fresh.Messages(engine::LogType::Error).size(), 1u);
    // Set back before the fresh world goes out of scope, so the pointer does not outlive it.
    stepping = &world;
  }
}

// "Iran" has no asset and the English text is not JSON, which gives two errors. The provider
// answers once, for English only, and the callback never runs because no texts were read.
TEST_F(LocalizationTest, WithoutEnglishTooTheLauncherGoesOnWithEmptyTexts) {
  Serve({{"English", "not json"}});
  int calls = 0;
  SwitchAndWait("Iran", [&] { ++calls; });
  EXPECT_TRUE(Manager().dic.empty());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(world.Messages(engine::LogType::Error).size(), 2u);
  EXPECT_EQ(provider->provided, 1);
}

TEST_F(LocalizationTest, LuaSwitchesLanguagesAndReadsTexts) {
  Serve({{"English", kEnglish}});
  ASSERT_EQ(Run(R"(
    local M = Shell.UIKit.LocalizationManager
    M.Instance:SwitchLanguage("English", function() loaded = M.Instance:GetValue("LC_WORD_TEXT_LOADING") end)
  )"),
            "");
  // Initialize is set after the callback has run, so the Lua global is filled by the time this
  // wait ends.
  ASSERT_TRUE(world.StepUntil([] { return LocalizationManager::Initialize(); }));
  EXPECT_EQ(Eval<std::string>("loaded"), "Loading...");
  EXPECT_EQ(Eval<std::string>("Shell.UIKit.LocalizationManager.Instance:GetValue(nil)"),
            "[INVALID Text ID]");
  EXPECT_TRUE(Eval<bool>("Shell.UIKit.LocalizationManager.Initialize"));
}

// Unlike MakeLabel, this test adds no RectTransform itself, so the one checked below must be there
// after InitValue alone.
TEST_F(LocalizationTest, InitValueGivesTheStandardLook) {
  auto label = engine::SceneObject::Create("Label")->AddComponent<TextLocalization>();
  LocalizationManager::InitValue(*label);
  EXPECT_FLOAT_EQ(label->GetColor().r, 50.0f / 255.0f);
  EXPECT_EQ(label->GetColor().a, 1.0f);
  auto* rect = dynamic_cast<engine::RectTransform*>(&label->GetTransform());
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->SizeDelta(), engine::Vector2(160, 30));
  EXPECT_EQ(label->GetSceneObject().Layer(), 5);
}

}  // namespace
