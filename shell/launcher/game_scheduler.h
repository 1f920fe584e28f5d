#pragma once

#include "shell/foundation/global_singleton.h"

namespace Game {

// The global scheduler on "UGlobalGameObject". Once created it pumps the resource manager's
// load queue every frame; before it exists nothing starts queued loads. Quitting and
// destruction drop the loads still queued; a quit keeps the scheduler registered as the
// instance.
class GameScheduler : public Common::Template::UGlobalSingleton<GameScheduler> {
  ENGINE_COMPONENT(GameScheduler)

 public:
  // Drops the queued loads that have not started, and loads the launcher texts of the device
  // language unless they are loaded already.
  void Reset();

  // False until Init has run; gates the per-frame work.
  bool Initialize = false;

 protected:
  void Init() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;
};

}  // namespace Game
