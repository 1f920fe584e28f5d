/*
 * Drives the bridge through JavaObject and JavaClass as the shell would, then compares the logged
 * calls and converted results with what Java would see. Each test gets its own world and so starts
 * with an empty call log and no scripts but the built-in ones. Objects made by name find their
 * bridge through the current World, which has to be the fixture's for the log checks to work.
 * Constructions are logged as well, so tests that count calls either include them or clear the log
 * first.
 */
#include "engine/device/java_bridge.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "engine/device/device_values.h"
#include "testing/test_world.h"

namespace engine {
namespace {

constexpr const char* kDelegate = "com.example.Device";

// The printed form holds the static mark, class, method, signature and arguments, so one string
// comparison covers a whole call.
std::string Described(const JavaCall& call) {
  std::ostringstream out;
  out << call;
  return out.str();
}

class JavaBridgeTest : public ::testing::Test {
 protected:
  JavaBridge& Bridge() { return world->Service<JavaBridge>(); }
  // Needs at least one logged call, since back() on an empty list is undefined. The result is a
  // copy because Calls() returns a temporary list.
  JavaCall LastCall() { return Bridge().Calls().back(); }

  testing::TestWorld world;
};

// Only its identity and interface name matter to these tests; the method answers null to whatever
// it is asked.
class Listener : public JavaProxy {
 public:
  Listener() : JavaProxy("com.example.Listener") {}
  JavaValue Invoke(const std::string&, const std::vector<JavaValue>&) override { return nullptr; }
};

TEST_F(JavaBridgeTest, SignaturesFollowTheArgumentsAndTheResultType) {
  auto device = JavaObject::New(kDelegate);
  Bridge().Script(kDelegate, "m", [](const JavaCall& call) -> JavaValue {
    // Keeps what follows the closing parenthesis: "(I)I" gives "I". Binding the temporary to a
    // const reference extends its life to the end of the handler.
    const std::string& result = call.signature.substr(call.signature.find(')') + 1);
    if (result == "Z") return true;
    if (result == "I") return 5;
    if (result == "Ljava/lang/String;") return std::string("text");
    if (result == "[B") return std::vector<std::uint8_t>{1, 2};
    if (result == "[Ljava/lang/String;") return std::vector<std::string>{"a"};
    // Serves void and object results; null reads back as a null object pointer.
    return nullptr;
  });
  // Made before the loop, so its own "<init>" entry cannot be the last call when a case is
  // compared.
  auto other = JavaObject::New("com.example.Other");
  struct Case {
    std::function<void()> call;
    std::string expected;
  };
  // Each call is wrapped in a lambda and runs only in the loop, right before its log entry is
  // read. The cases show that a null argument is typed as java.lang.Object, an object by its own
  // class and a proxy by its interface, not by its C++ type.
  const Case cases[] = {
      {[&] { device->Call("m"); }, "com.example.Device.m()V"},
      {[&] { EXPECT_TRUE(device->CallStatic<bool>("m", false)); },
       "static com.example.Device.m(Z)Z false"},
      {[&] { EXPECT_EQ(device->CallStatic<std::int32_t>("m", 7), 5); },
       "static com.example.Device.m(I)I 7"},
      {[&] { EXPECT_EQ(device->CallStatic<std::string>("m", "a", std::string("b")), "text"); },
       "static com.example.Device.m(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String; "
       "\"a\", \"b\""},
      {[&] { device->CallStatic("m", std::vector<std::string>{"k"}, std::vector<std::string>{}); },
       "static com.example.Device.m([Ljava/lang/String;[Ljava/lang/String;)V {\"k\"}, {}"},
      {[&] { EXPECT_EQ(device->Call<std::vector<std::uint8_t>>("m").size(), 2u); },
       "com.example.Device.m()[B"},
      {[&] { device->Call<std::vector<std::string>>("m", std::vector<std::uint8_t>{9}); },
       "com.example.Device.m([B)[Ljava/lang/String; byte[1]"},
      {[&] { EXPECT_EQ(device->Call<std::shared_ptr<JavaObject>>("m", nullptr), nullptr); },
       "com.example.Device.m(Ljava/lang/Object;)Ljava/lang/Object; null"},
      {[&] { device->Call("m", other, std::make_shared<Listener>()); },
       "com.example.Device.m(Lcom/example/Other;Lcom/example/Listener;)V com.example.Other, "
       "proxy com.example.Listener"},
      {[&] {
         // Three separate String parameters, not one String[], because each list element is an
         // argument of its own.
         device->CallStaticWith("m", {std::string("x"), std::string("y"), std::string("z")});
       },
       "static com.example.Device.m(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V "
       "\"x\", \"y\", \"z\""},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(Described(LastCall()), c.expected);
  }
}

TEST_F(JavaBridgeTest, EveryCallIsRecordedAndAnUnscriptedMethodThrows) {
  auto device = JavaObject::New(kDelegate, 3);
  // The construction needs no script and is logged with result type V; the int 3 makes the
  // signature "(I)V".
  EXPECT_EQ(Described(LastCall()), "com.example.Device.<init>(I)V 3");
  try {
    device->CallStatic<std::string>("getOAID");
    FAIL() << "an unscripted method must throw";
  } catch (const JavaException& error) {
    EXPECT_EQ(std::string(error.what()),
              "java.lang.NoSuchMethodError: no static method with name='getOAID' "
              "signature='()Ljava/lang/String;' in class Lcom/example/Device;");
  }
  // The call that just threw is still the last entry, which makes two with the construction.
  EXPECT_EQ(Described(LastCall()), "static com.example.Device.getOAID()Ljava/lang/String;");
  EXPECT_EQ(Bridge().Calls().size(), 2u);
  // Leaves the failing call below as the only entry, hence the count of 1 at the end.
  Bridge().ClearCalls();
  EXPECT_TRUE(Bridge().Calls().empty());

  Bridge().Script(kDelegate, "fails", [](const JavaCall&) -> JavaValue {
    throw JavaException("java.lang.IllegalStateException: not now");
  });
  // The handler's exception passes through Invoke to the caller unchanged.
  EXPECT_THROW(device->Call("fails"), JavaException);
  EXPECT_EQ(Bridge().Calls().size(), 1u);
}

TEST_F(JavaBridgeTest, ResultsConvertOnlyToTheirOwnType) {
  auto device = JavaObject::New(kDelegate);
  Bridge().ScriptResult(kDelegate, "text", std::string("udid"));
  Bridge().ScriptResult(kDelegate, "none", nullptr);
  EXPECT_EQ(device->CallStatic<std::string>("text"), "udid");
  // A plain string cannot tell a Java null from empty text; the optional read below can.
  EXPECT_EQ(device->CallStatic<std::string>("none"), "");
  EXPECT_TRUE(device->CallStatic<std::vector<std::string>>("none").empty());
  EXPECT_EQ(device->CallStatic<std::optional<std::string>>("none"), std::nullopt);
  EXPECT_EQ(device->CallStatic<std::optional<std::string>>("text"), "udid");
  // Reading into an optional does not alter the signature: it is still that of a String result.
  EXPECT_EQ(LastCall().signature, "()Ljava/lang/String;");
  // The held value is text, and results are never converted between types.
  EXPECT_THROW(device->CallStatic<std::int32_t>("text"), JavaException);
  // Null has no boolean reading, so this throws where a string or array would come back empty.
  EXPECT_THROW(device->CallStatic<bool>("none"), JavaException);
  // A void call ignores whatever the method returns.
  EXPECT_NO_THROW(device->CallStatic("text"));
}

TEST_F(JavaBridgeTest, StaticFieldsAreScriptedAndTheCurrentActivityKeepsItsListener) {
  JavaClass player(JavaBridge::kPlayerClass);
  auto activity = player.GetStatic<std::shared_ptr<JavaObject>>(JavaBridge::kCurrentActivityField);
  // An assertion that stops the test, since the activity is dereferenced further down.
  ASSERT_EQ(activity, Bridge().CurrentActivity());
  EXPECT_EQ(Bridge().ActivityListener(), nullptr);
  auto listener = std::make_shared<Listener>();
  activity->Call(JavaBridge::kSetListener, listener);
  EXPECT_EQ(Bridge().ActivityListener(), listener);
  EXPECT_EQ(LastCall().signature, "(Lcom/example/Listener;)V");

  // An unset field throws instead of reading as 0; once set, the same read gives 33.
  EXPECT_THROW(JavaClass("com.example.Build").GetStatic<std::int32_t>("SDK_INT"), JavaException);
  Bridge().SetStaticField("com.example.Build", "SDK_INT", 33);
  EXPECT_EQ(JavaClass("com.example.Build").GetStatic<std::int32_t>("SDK_INT"), 33);
}

TEST_F(JavaBridgeTest, SystemExitEndsTheApplicationWithItsStatus) {
  EXPECT_FALSE(world->Service<DeviceValues>().exitCode.has_value());
  JavaClass("java.lang.System").CallStatic("exit", 0);
  // The optional was empty before, so a status of 0 is told apart from no exit at all.
  EXPECT_EQ(world->Service<DeviceValues>().exitCode, 0);
  EXPECT_EQ(Described(LastCall()), "static java.lang.System.exit(I)V 0");
}

TEST_F(JavaBridgeTest, ObjectsAreCalledFromJavaThreadsWhileTheMainThreadCalls) {
  auto data = JavaObject::New("com.example.Image");
  Bridge().ScriptResult("com.example.Image", "getBytes", std::vector<std::uint8_t>{1, 2, 3});
  // Drops the construction, so the final count is exactly the 200 calls of each thread, 400 in
  // all.
  Bridge().ClearCalls();
  constexpr int kPerThread = 200;
  std::thread java([&] {
    for (int i = 0; i < kPerThread; ++i) data->Call<std::vector<std::uint8_t>>("getBytes");
  });
  for (int i = 0; i < kPerThread; ++i) data->Call<std::vector<std::uint8_t>>("getBytes");
  // Joined before counting, so that the other thread's calls are all in; a lost entry would give
  // fewer than 400.
  java.join();
  EXPECT_EQ(Bridge().Calls().size(), 2u * kPerThread);
}

}  // namespace
}  // namespace engine
