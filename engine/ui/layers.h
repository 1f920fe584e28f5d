#pragma once

namespace engine {

// The engine's built-in layer named "UI".
inline constexpr int kUiLayer = 5;

}  // namespace engine
