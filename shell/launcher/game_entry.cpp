#include "shell/launcher/game_entry.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/device/screen_sleep.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/base_view.h"
#include "shell/launcher/game_launcher.h"

namespace Game {

namespace {

using Common::Utils::SceneHelper;

constexpr double kMatchWidthBelowRatio = 0.57;

engine::RectTransform* RectOf(const engine::Ref<engine::Transform>& transform) {
  return transform ? dynamic_cast<engine::RectTransform*>(&*transform) : nullptr;
}

engine::RectTransform* RectOf(const engine::Ref<engine::SceneObject>& object) {
  return object ? dynamic_cast<engine::RectTransform*>(&object->GetTransform()) : nullptr;
}

}  // namespace

void GameEntry::Start() { StartRoutine(Boot()); }

engine::Routine GameEntry::Boot() {
  Common::Utils::ResManager::Instance().RegisterSpriteAtlasHandler();
  const engine::Ref<engine::SceneObject> canvas = GameDefine::UICanvas();
  FixScreenMatching(SceneHelper::FindChildGO(canvas, BaseView::kViewPanelName));
  AdjustMatchWidthOrHeight(canvas);
  GetWorld().Service<engine::ScreenSleep>().timeout = engine::ScreenSleep::kNeverSleep;
  // The files packed with the application are a plain folder here, read directly: there is no
  // archive reader to open.
  co_await engine::NextFrame();

  GetWorld().GetLog().SetEnabled(GameDefine::VersionInfo::IsDebug());
  GameLauncher::Instance().CheckUpdate();
  co_await engine::NextFrame();
}

void GameEntry::FixScreenMatching(const engine::Ref<engine::SceneObject>& panel) {
  engine::RectTransform* rect = RectOf(panel);
  const auto& device = engine::World::Current().Service<engine::DeviceValues>();
  const float width = static_cast<float>(device.screenWidth);
  const float height = static_cast<float>(device.screenHeight);
  if (!rect || width <= 0.0f || height <= 0.0f) return;
  const engine::Rect& safe = device.safeArea;
  const float bottom = device.platform == engine::RuntimePlatform::IPhonePlayer && safe.y > 0.0f
                           ? safe.y * 0.5f
                           : 0.0f;
  rect->SetAnchorMin({safe.x / width, bottom / height});
  rect->SetAnchorMax({(safe.x + safe.width) / width, (safe.y + safe.height) / height});

  const engine::Ref<engine::SceneObject> top(&rect->Root().GetSceneObject());
  if (engine::RectTransform* up = RectOf(SceneHelper::FindTheChild(top, "UIBannerUp"))) {
    up->SetAnchorMin({up->AnchorMin().x, (safe.y + safe.height) / height});
    up->GetSceneObject().SetActive(true);
  }
  if (engine::RectTransform* down = RectOf(SceneHelper::FindTheChild(top, "UIBannerBotton"))) {
    down->SetAnchorMax({down->AnchorMax().x, bottom / height});
    down->GetSceneObject().SetActive(true);
  }
}

void GameEntry::AdjustMatchWidthOrHeight(const engine::Ref<engine::SceneObject>& canvas) {
  if (!canvas) return;
  const engine::Ref<engine::CanvasScaler> scaler = canvas->GetComponent<engine::CanvasScaler>();
  const auto& device = engine::World::Current().Service<engine::DeviceValues>();
  if (!scaler || device.screenWidth <= 0 || device.screenHeight <= 0) return;
  const double ratio = static_cast<double>(device.screenWidth) / device.screenHeight;
  scaler->SetMatchWidthOrHeight(ratio < kMatchWidthBelowRatio ? 0.0f : 1.0f);
}

}  // namespace Game
