// The resource manager's sprite atlases, served to the engine's late-binding requests.
#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "engine/content/sprite_atlas_manager.h"
#include "engine/core/log.h"
#include "engine/core/quality_settings.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/coroutine_controller.h"
#include "testing/files.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

using engine::LogType;
using engine::SpriteAtlas;

// Checks the atlas requests against a small packed application with the atlases Main, Main_LOW and
// Other, so that one atlas has a low variant and one has none. The tests set a quality level, send
// a request through the engine's atlas manager or call the resource manager directly, then compare
// the tags answered, the log lines and the manager's reference tables. Synchronous requests are
// answered within the call; queued ones need OnUpdate and further world steps.
class ResManagerAtlasTest : public ::testing::Test {
 protected:
  ResManagerAtlasTest() {
    const auto source = world.Root() / "source";
    for (const char* name : {"Main", "Main_LOW", "Other"}) {
      testing::WriteText(source / ResManager::SpriteAtlasKey(name),
                         std::string(R"({"tag": ")") + name + R"(", "sprites": []})");
    }
    testing::PackSourceAsApplication(world);
    Common::Extend::CatalogEx::Init();
    // The application is packed and the catalog set up before the manager is first asked for, so
    // requests find the atlases in place.
    ResManager::Instance();  // its creation subscribes once
  }

  ResManager& manager() { return ResManager::Instance(); }
  void SetQuality(int level) { world->Service<engine::QualitySettings>().SetQualityLevel(level); }
  // The tags of the atlases the engine's request for `name` was answered with.
  std::vector<std::string> Request(const std::string& name) {
    std::vector<std::string> tags;
    // A null atlas is noted as an empty tag, so a failed answer still counts as one.
    world->Service<engine::SpriteAtlasManager>().RequestAtlas(
        name,
        [&](std::shared_ptr<SpriteAtlas> atlas) { tags.push_back(atlas ? atlas->Tag() : ""); });
    return tags;
  }
  // Looks the referrer up with find, because operator[] would add an empty entry to the table
  // being checked.
  std::size_t Recorded(const Referrer& referrer) {
    auto found = manager().m_dictObjectAssets.find(referrer);
    return found == manager().m_dictObjectAssets.end() ? 0 : found->second.size();
  }

  testing::TestWorld world;
};

// The limit here is 1, as the "1#" in the choice logs shows. Levels 0 and 1 probe for the low key,
// and Other keeps its plain name because Other_LOW was not packed.
TEST_F(ResManagerAtlasTest, LowQualityLevelsGetTheLowVariantWhereTheCatalogHasOne) {
  struct Case {
    int quality;
    std::string atlas;
    std::string answered;
    std::string existLog;
    std::string choiceLog;
  };
  const std::string low = ResManager::SpriteAtlasKey("Main_LOW");
  const std::vector<Case> cases = {
      {1, "Main", "Main_LOW", "GetSpriteAtlasName exist: " + low, "GetSpriteAtlasName 1#Main_LOW"},
      {0, "Main", "Main_LOW", "GetSpriteAtlasName exist: " + low, "GetSpriteAtlasName 1#Main_LOW"},
      {2, "Main", "Main", "", "GetSpriteAtlasName 1#Main"},
      {1, "Other", "Other",
       "GetSpriteAtlasName exist not: " + ResManager::SpriteAtlasKey("Other_LOW"),
       "GetSpriteAtlasName 1#Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choiceLog + " at quality " + std::to_string(c.quality));
    world.ClearLogs();
    SetQuality(c.quality);
    EXPECT_EQ(Request(c.atlas), std::vector<std::string>{c.answered});
    EXPECT_TRUE(world.Logged(LogType::Log, "Resources Request Load Atlas Name :" + c.atlas));
    // An empty existLog stands for a level above the limit, where the catalog is not probed and no
    // such line is written.
    if (!c.existLog.empty()) {
      EXPECT_TRUE(world.Logged(LogType::Log, c.existLog));
    }
    EXPECT_TRUE(world.Logged(LogType::Log, c.choiceLog));
    // The request and the choice log one line apiece; the probe adds the third.
    EXPECT_EQ(world.Messages(LogType::Log).size(), c.existLog.empty() ? 2u : 3u);
  }
}

TEST_F(ResManagerAtlasTest, TheBootsSecondSubscriptionServesEveryRequestTwice) {
  SetQuality(2);
  // Adds a second subscription to the one made at creation, so a single request runs the handler
  // twice and leaves two records.
  manager().RegisterSpriteAtlasHandler();
  EXPECT_EQ(Request("Main"), (std::vector<std::string>{"Main", "Main"}));
  EXPECT_EQ(Recorded(ResManager::SpriteAtlasKey("Main")), 2u);
  // One unload of the key drops both records.
  manager().AUnload(ResManager::SpriteAtlasKey("Main"));
  EXPECT_EQ(Recorded(ResManager::SpriteAtlasKey("Main")), 0u);
}

TEST_F(ResManagerAtlasTest, QueuedRequestsInOneFrameJoinOneRecordUnderTheAtlasName) {
  SetQuality(1);
  manager().Sync = false;
  std::vector<std::string> first = Request("Main");
  std::vector<std::shared_ptr<SpriteAtlas>> answered;
  manager().LoadSpriteAtlas([&](std::shared_ptr<SpriteAtlas> atlas) { answered.push_back(atlas); },
                            "Main");
  EXPECT_TRUE(first.empty());
  // Both requests resolve to the key of Main_LOW and share one asset entry, while the list under
  // "Main" keeps two referrers.
  EXPECT_EQ(manager().m_dictAddressableAssetInfo.size(), 1u);
  EXPECT_EQ(manager().m_dictReferAssetInfo["Main"].size(), 2u);
  // The queue is worked off from OnUpdate; the answer comes in a later world step.
  manager().OnUpdate();
  EXPECT_TRUE(world.StepUntil([&] { return !answered.empty(); }));
  ASSERT_TRUE(answered[0]);
  EXPECT_EQ(answered[0]->Tag(), "Main_LOW");

  manager().LoadSpriteAtlas([&](std::shared_ptr<SpriteAtlas> atlas) { answered.push_back(atlas); },
                            "Missing");
  manager().OnUpdate();
  EXPECT_TRUE(world.StepUntil([&] { return answered.size() == 2; }));
  // An atlas that cannot be loaded is answered with null instead of being dropped, so a waiting
  // caller is still called back.
  EXPECT_EQ(answered[1], nullptr);
}

TEST_F(ResManagerAtlasTest, PreloadQueuesThePlainAtlasEvenAtALowQualityLevel) {
  SetQuality(0);
  CoroutineController::Instance().StartRoutine(manager().PreloadSpriteAltas("Main"));
  EXPECT_TRUE(world.Logged(LogType::Log, "Call PreloadSpriteAltas: Main"));
  // A normal request at level 0 would pick Main_LOW; the preload queues the plain key alone.
  ASSERT_TRUE(manager().m_dictAddressableAssetInfo.contains(ResManager::SpriteAtlasKey("Main")));
  EXPECT_EQ(manager().m_dictAddressableAssetInfo.size(), 1u);
  EXPECT_EQ(manager().m_dictReferAssetInfo["Main"].size(), 1u);
}

TEST_F(ResManagerAtlasTest, AssetExistsForAnyTypeOfAKnownKey) {
  EXPECT_TRUE(ResManager::AssetExists(ResManager::SpriteAtlasKey("Main_LOW")));
  EXPECT_FALSE(ResManager::AssetExists(ResManager::SpriteAtlasKey("Other_LOW")));
}

}  // namespace
}  // namespace Common::Utils
