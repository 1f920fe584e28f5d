#pragma once

namespace engine {

// What the application asked of the screen's dimming: seconds of idleness, or one of the two
// special values. One per World.
struct ScreenSleep {
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  int timeout = kSystemSetting;
};

}  // namespace engine
