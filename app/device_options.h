#pragma once

#include <string>

#include "engine/core/expected.h"
#include "engine/math/rect.h"

namespace tarnwick {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// "WxH" in pixels, each from 1 to 16384.
engine::Expected<ScreenSize> ParseScreenSize(const std::string& text);
// "X,Y,W,H" in pixels: x and y from the bottom-left corner, width and height above 0.
engine::Expected<engine::Rect> ParseSafeArea(const std::string& text);
// Whether the safe area lies on the screen; an Error saying how it leaves it.
engine::Status CheckSafeAreaOnScreen(const engine::Rect& safeArea, const ScreenSize& screen);

}  // namespace tarnwick
