#pragma once

#include <functional>

namespace Game::Plat {

// How the Java side's privacy consent reaches the launcher, which fills this World service:
// while it waits for the player's consent it sets `launcherWaiting`; `resumeLauncher` continues
// its start-up. A consent that arrives while no launcher waits is stored and resumes nothing.
struct PrivacyConsent {
  bool launcherWaiting = false;
  std::function<void()> resumeLauncher;
};

}  // namespace Game::Plat
