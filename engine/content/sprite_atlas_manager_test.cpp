#include "engine/content/sprite_atlas_manager.h"

#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "testing/test_world.h"

namespace engine {
namespace {

TEST(SpriteAtlasManagerTest, AsksEverySubscriptionInOrderUntilUnsubscribed) {
  testing::TestWorld world;
  SpriteAtlasManager manager;
  std::vector<std::string> asked;
  auto atlas =
      std::make_shared<SpriteAtlas>("Main", "Main", std::vector<std::shared_ptr<Sprite>>{});
  const auto handler = [&](const std::string& tag, const SpriteAtlasManager::Answer& answer) {
    asked.push_back(tag);
    answer(atlas);
  };
  const std::uint64_t first = manager.Subscribe(handler);
  manager.Subscribe(handler);
  int answers = 0;
  EXPECT_TRUE(manager.RequestAtlas("Main", [&](std::shared_ptr<SpriteAtlas> given) {
    EXPECT_EQ(given, atlas);
    ++answers;
  }));
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"Main", "Main"}));

  manager.Unsubscribe(first);
  EXPECT_EQ(manager.SubscriberCount(), 1u);
  manager.Unsubscribe(first);
  EXPECT_EQ(manager.SubscriberCount(), 1u);
}

TEST(SpriteAtlasManagerTest, ARequestNobodyHearsIsReportedAndAHandlerMayUnsubscribeItself) {
  SpriteAtlasManager manager;
  EXPECT_FALSE(manager.RequestAtlas("Main", [](std::shared_ptr<SpriteAtlas>) {}));
  std::uint64_t id = 0;
  int calls = 0;
  id = manager.Subscribe([&](const std::string&, const SpriteAtlasManager::Answer&) {
    ++calls;
    manager.Unsubscribe(id);
  });
  EXPECT_TRUE(manager.RequestAtlas("Main", nullptr));
  EXPECT_FALSE(manager.RequestAtlas("Main", nullptr));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
