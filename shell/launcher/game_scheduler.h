#pragma once

#include "shell/foundation/global_singleton.h"

namespace Game {

// The global scheduler on "UGlobalGameObject". Creating it starts the device layer and the SDKs
// of the build's channel; a start that fails is logged as an exception and stops nothing else.
// From then on, every frame, it lifts the UI root above the soft keyboard and pumps the resource
// manager's load queue (before it exists nothing starts queued loads), and it forwards pause and
// resume to the SDK manager. Quitting and destruction drop the loads still queued; a quit keeps
// the scheduler registered as the instance.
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
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;
};

}  // namespace Game
