/*
 * Checks the soft-keyboard arithmetic of the facade, the default device's answers and the facade
 * operations that need no device. The keyboard tests build a small UI tree, script the visible
 * height that the Java side reports, and run Init before reading results, since Init is what finds
 * and measures the root. Tests that loop over cases make a new World for each one, so that no
 * device, root or offset carries over from the case before.
 */
#include "shell/platform/device_util.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "engine/ui/rect_transform.h"
#include "shell/platform/android_device.h"
#include "shell/platform/device_base.h"
#include "shell/platform/platform_test_support.h"
#include "testing/test_world.h"

namespace Game::Plat {
namespace {

using U = DeviceUtil;

// Holds a World whose device delegate is already scripted, with helpers to build the UI tree and
// set the screen. The World is a member, so it exists before the constructor's body scripts its
// bridge. A test may call MakeUI and SetScreen in either order, but both must come before Init for
// the root to be found and the numbers to apply.
class SoftKeyboardTest : public ::testing::Test {
 protected:
  SoftKeyboardTest() { ScriptDelegate(Bridge()); }

  engine::JavaBridge& Bridge() { return world->Service<engine::JavaBridge>(); }

  // "UICanvas" of the screen's size with "NotchFit" (a level below) from the bottom up to its
  // upper anchor.
  engine::Ref<engine::RectTransform> MakeUI(float height, float upperAnchor) {
    engine::Ref<engine::SceneObject> canvas = engine::SceneObject::Create("UICanvas");
    canvas->AddComponent<engine::RectTransform>()->SetSizeDelta({1080.0f, height});
    engine::Ref<engine::SceneObject> safe = engine::SceneObject::Create("Safe");
    auto safeRect = safe->AddComponent<engine::RectTransform>();
    // Safe stretches over the whole canvas and NotchFit hangs below it, so the search has to go
    // deeper than the canvas's direct children.
    safeRect->SetParent(&canvas->GetTransform(), false);
    safeRect->SetAnchorMin({0.0f, 0.0f});
    safeRect->SetAnchorMax({1.0f, 1.0f});
    safeRect->SetSizeDelta({0.0f, 0.0f});
    engine::Ref<engine::SceneObject> notch = engine::SceneObject::Create("NotchFit");
    auto root = notch->AddComponent<engine::RectTransform>();
    root->SetParent(&safe->GetTransform(), false);
    root->SetAnchorMin({0.0f, 0.0f});
    root->SetAnchorMax({1.0f, upperAnchor});
    // With no size of its own, the root's height is purely its anchors' share of the parent: 1920
    // at an upper anchor of 1, 960 at 0.5.
    root->SetSizeDelta({0.0f, 0.0f});
    return root;
  }

  void SetScreen(int nativeHeight, int screenHeight, int javaKeyboard) {
    auto& device = world->Service<engine::DeviceValues>();
    device.nativeDisplayHeight = nativeHeight;
    device.screenHeight = screenHeight;
    // Java answers with the height left visible, not the keyboard's: 1600 on a display of 2400
    // means a keyboard of 800.
    Bridge().ScriptResult(Android::AndroidDevice::kDelegateClass, "getSoftKeyboardHeight",
                          javaKeyboard);
  }

  testing::TestWorld world;
};

TEST_F(SoftKeyboardTest, TheKeyboardHeightInUIUnits) {
  struct Case {
    int java, native, screen;
    float rootHeight, upperAnchor, expected;
  };
  // The first row is (2400 - 1600) * 1920 / 2400 = 640. With a screen of 2000, the 400 hidden
  // pixels come off the 800, giving 400 * 1920 / 2000 = 384. With an anchor of 0.5, both the
  // root's units and its pixels halve, 800 * 960 / 1200, so the result is again 640.
  const Case cases[] = {
      {1600, 2400, 2400, 1920.0f, 1.0f, 640.0f},
      {2400, 2400, 2400, 1920.0f, 1.0f, 0.0f},
      // The display's part below the scaled screen is taken off the keyboard.
      {1600, 2400, 2000, 1920.0f, 1.0f, 384.0f},
      // A root over half the screen has half the UI units per pixel on it.
      {1600, 2400, 2400, 1920.0f, 0.5f, 640.0f},
      // Nothing to divide by: no screen, or a root without height on it.
      {1600, 2400, 0, 1920.0f, 1.0f, 0.0f},
      {1600, 2400, 2400, 1920.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // While this World lives it is the current one, which the facade reads. The fixture's helpers
    // Bridge and SetScreen would still reach the outer World, so the case sets up the inner one
    // directly.
    testing::TestWorld fresh;
    ScriptDelegate(fresh->Service<engine::JavaBridge>());
    auto& device = fresh->Service<engine::DeviceValues>();
    device.nativeDisplayHeight = c.native;
    device.screenHeight = c.screen;
    fresh->Service<engine::JavaBridge>().ScriptResult(Android::AndroidDevice::kDelegateClass,
                                                      "getSoftKeyboardHeight", c.java);
    engine::Ref<engine::RectTransform> root = MakeUI(c.rootHeight, 1.0f);
    // The anchor must be final before Init, which measures the root's height once.
    root->SetAnchorMax({1.0f, c.upperAnchor});
    U::Init();
    EXPECT_EQ(U::UIRoot(), root);
    EXPECT_FLOAT_EQ(U::UIHeight(), c.rootHeight * c.upperAnchor);
    EXPECT_FLOAT_EQ(U::GetSoftKeyboardHeight(), c.expected)
        << c.java << " " << c.native << " " << c.screen << " " << c.upperAnchor;
  }
}

TEST_F(SoftKeyboardTest, UpdateLiftsTheRootByTheKeyboardOnceInitFoundIt) {
  SetScreen(2400, 2400, 1600);
  engine::Ref<engine::RectTransform> root = MakeUI(1920.0f, 1.0f);
  // Before Init the state holds no root, so the tree stays untouched although a keyboard is
  // already reported.
  U::UpdateSoftKeyboard();
  EXPECT_EQ(root->OffsetMin(), engine::Vector2(0.0f, 0.0f));
  EXPECT_EQ(U::GetSoftKeyboardHeight(), 0.0f);
  U::Init();
  U::UpdateSoftKeyboard();
  EXPECT_EQ(root->OffsetMin(), engine::Vector2(0.0f, 640.0f));
  // The height Init measured stays, whatever the root does later.
  root->SetAnchorMax({1.0f, 0.5f});
  EXPECT_FLOAT_EQ(U::UIHeight(), 1920.0f);
}

TEST_F(SoftKeyboardTest, InitWithoutTheUIRootLeavesItEmpty) {
  engine::Ref<engine::SceneObject> canvas = engine::SceneObject::Create("UICanvas");
  // This NotchFit has the right name and place but a plain Transform, so the lookup finds it and
  // the cast to a RectTransform rejects it.
  engine::SceneObject::Create("NotchFit")->GetTransform().SetParent(&canvas->GetTransform(), false);
  SetScreen(2400, 2400, 1600);
  U::Init();
  EXPECT_EQ(U::UIRoot(), nullptr);
  EXPECT_EQ(U::UIHeight(), 0.0f);
  EXPECT_EQ(U::GetSoftKeyboardHeight(), 0.0f);
}

TEST_F(SoftKeyboardTest, OffsetHeightIsClampedToTheKeyboard) {
  MakeUI(1920.0f, 1.0f);
  SetScreen(2400, 2400, 1600);
  U::Init();
  // The keyboard is 640 units high here, so 1000 is cut to it, -5 is raised to 0 and 300 passes
  // unchanged.
  const std::pair<float, float> cases[] = {{-5.0f, 0.0f}, {1000.0f, 640.0f}, {300.0f, 300.0f}};
  for (const auto& [set, read] : cases) {
    U::SetOffsetHeight(set);
    EXPECT_FLOAT_EQ(U::OffsetHeight(), read) << set;
  }
  // A keyboard reported below nothing: every value that is not negative reads as it.
  SetScreen(2400, 2400, 2650);
  // The device's height is now 2400 - 2650 = -250 pixels, or -250 * 1920 / 2400 = -200 units, and
  // 10 lies above that upper limit.
  U::SetOffsetHeight(10.0f);
  EXPECT_FLOAT_EQ(U::OffsetHeight(), -200.0f);
  // The negative check comes first and ends the clamping, so 0 is stored although it is above
  // -200.
  U::SetOffsetHeight(-5.0f);
  EXPECT_FLOAT_EQ(U::OffsetHeight(), 0.0f);
}

TEST(DeviceBase, TheDefaultsReadTheDevice) {
  testing::TestWorld world;
  auto& values = world->Service<engine::DeviceValues>();
  values.deviceUniqueIdentifier = "id-1";
  values.systemMemorySize = 3072;
  DeviceBase device;
  EXPECT_EQ(device.GetDeviceUDID(), "id-1");
  EXPECT_EQ(device.GetDeviceIDFA(), "id-1");
  EXPECT_EQ(device.GetDeviceMemorySize(), 3072);
  EXPECT_TRUE(device.WechatExist());
  EXPECT_TRUE(device.CheckNotification(false));
  EXPECT_EQ(device.GetPushToken(), "");
  EXPECT_FALSE(device.sendMail("a", "b", "c"));
  EXPECT_FALSE(device.CheckGooglePlayServicesAvailable(true));
  EXPECT_FALSE(device.IsEmulator());
  device.CopyToClipboard("copied");
  EXPECT_EQ(values.clipboard, "copied");
  // Written past the device, to show that pasting reads the shared clipboard and not a copy kept
  // by CopyToClipboard.
  values.clipboard = "from the system";
  EXPECT_EQ(device.PasteFromClipboard(), "from the system");

  int calls = 0;
  auto handler = [&] { ++calls; };
  device.RegisterLowMemHandler(handler);
  device.RegisterLowMemHandler(handler);
  values.RaiseLowMemory();
  // Registering the same handler twice is not merged: one low-memory signal runs it twice.
  EXPECT_EQ(calls, 2);
}

TEST(DeviceBase, TheDefaultKeyboardHeightIsInNativePixels) {
  struct Case {
    float area;
    int native, screen, expected;
  };
  // The order of the integer steps shows in the first row: 700 * 2400 / 1600 = 1050, while keeping
  // the fraction until the end would give 1051 and dividing first would give 700. The last row, 1
  // * 2 / 3, truncates to 0, and a screen of 0 must not be divided by.
  const Case cases[] = {
      {700.9f, 2400, 1600, 1050},  // truncated, then multiplied, then divided
      {0.0f, 2400, 1600, 0},
      {700.0f, 2400, 0, 0},
      {1.0f, 2, 3, 0},
  };
  for (const Case& c : cases) {
    testing::TestWorld world;
    auto& values = world->Service<engine::DeviceValues>();
    values.softKeyboardArea = engine::Rect(0.0f, 0.0f, 1080.0f, c.area);
    values.nativeDisplayHeight = c.native;
    values.screenHeight = c.screen;
    EXPECT_EQ(DeviceBase().GetSoftKeyboardHeight(), c.expected) << c.area << " " << c.screen;
  }
}

TEST(DeviceUtil, FacadeOperationsOfItsOwn) {
  testing::TestWorld world;
  U::OpenURL("https://example.com/a");
  U::OpenURL("https://example.com/b");
  EXPECT_EQ(world->Service<engine::DeviceValues>().openedUrls,
            (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
  // The flag is a constant, so the packed channel must make no difference to it.
  for (const char* channel : {"Default", "Tap", "Myket"}) {
    testing::TestWorld fresh;
    PackChannel(fresh.World(), channel);
    EXPECT_EQ(U::AppUpdateFlag(), 1) << channel;
  }
}

}  // namespace
}  // namespace Game::Plat
