/*
 * Exercises delivery of string messages to a component by object name and handler name. Sends only
 * queue work, and the tests then step the world one frame and look at what the receiver stored or
 * what was logged.
 */
#include "engine/device/message_router.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class Receiver : public Component, public MessageReceiver {
  ENGINE_COMPONENT(Receiver)

 public:
  bool ReceiveMessage(std::string_view handler, const std::string& message) override {
    // Refusing every other handler name lets a test reach an existing object that lacks the
    // handler.
    if (handler != "OnMessage") return false;
    received.push_back(message);
    return true;
  }
  std::vector<std::string> received;
};

class MessageRouterTest : public ::testing::Test {
 protected:
  MessageRouter& Router() { return world->Service<MessageRouter>(); }
  testing::TestWorld world;
};

TEST_F(MessageRouterTest, AMessageFromAnyThreadArrivesOnTheMainThreadAtTheNextFrame) {
  Ref<Receiver> receiver = SceneObject::Create("Global")->AddComponent<Receiver>();
  std::thread java([&] { Router().Send("Global", "OnMessage", "from java"); });
  // Joining before the second send fixes the order, so the expected list can be exact.
  java.join();
  Router().Send("Global", "OnMessage", "second");
  EXPECT_TRUE(receiver->received.empty());
  world.Step();
  EXPECT_EQ(receiver->received, (std::vector<std::string>{"from java", "second"}));
}

TEST_F(MessageRouterTest, AMissingObjectOrHandlerIsAWarning) {
  // The receiver exists here so that the second send fails on the handler and not on the object.
  Ref<Receiver> receiver = SceneObject::Create("Global")->AddComponent<Receiver>();
  Router().Send("Nobody", "OnMessage", "lost");
  Router().Send("Global", "OnOther", "unhandled");
  world.Step();
  EXPECT_TRUE(receiver->received.empty());
  EXPECT_TRUE(
      world.Logged(LogType::Warning, "SendMessage: no scene object 'Nobody' for OnMessage"));
  EXPECT_TRUE(world.Logged(LogType::Warning, "SendMessage: OnOther has no receiver on 'Global'"));
}

}  // namespace
}  // namespace engine
