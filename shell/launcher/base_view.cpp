#include "shell/launcher/base_view.h"

#include <string_view>

#include "engine/content/prefab_asset.h"
#include "engine/content/resources.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/scene_helper.h"

namespace Game {

namespace {

using GO = engine::Ref<engine::SceneObject>;

bool Live(const GO& object) { return object != nullptr && !object->AwaitingDestruction(); }

// The scene helpers' search order (each level's children before their subtrees), passing over
// objects that await destruction.
GO FindLiveChild(const engine::SceneObject& parent, std::string_view name) {
  const engine::Transform& transform = parent.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    GO child(&transform.GetChild(i).GetSceneObject());
    if (child->Name() == name && Live(child)) return child;
  }
  for (int i = 0; i < transform.ChildCount(); ++i) {
    const engine::SceneObject& child = transform.GetChild(i).GetSceneObject();
    if (child.AwaitingDestruction()) continue;
    if (GO found = FindLiveChild(child, name)) return found;
  }
  return {};
}

}  // namespace

GO BaseView::UIObj() {
  if (Live(m_UIObj)) return m_UIObj;
  GO canvas = GameDefine::UICanvas();
  if (canvas == nullptr) return m_UIObj = {};
  GO found = FindLiveChild(*canvas, Name());
  m_UIObj = found != nullptr ? found : InstantiateTemplate();
  return m_UIObj;
}

GO BaseView::InstantiateTemplate() const {
  auto prefab = std::dynamic_pointer_cast<engine::PrefabAsset>(
      engine::World::Current().Service<engine::Resources>().Load(Path()));
  if (!prefab || prefab->Root() == nullptr) return {};  // the loader logged why
  GO copy = engine::SceneObject::Instantiate(*prefab->Root());
  copy->SetName(Name());
  GO panel = ViewPanel();
  Common::Utils::SceneHelper::AddChildToParent(
      panel == nullptr ? engine::Ref<engine::Transform>()
                       : engine::Ref<engine::Transform>(&panel->GetTransform()),
      engine::Ref<engine::Transform>(&copy->GetTransform()));
  return copy;
}

GO BaseView::ViewPanel() {
  return Common::Utils::SceneHelper::FindChildGO(GameDefine::UICanvas(), kViewPanelName);
}

void BaseView::Show() {
  if (GO object = UIObj()) object->SetActive(true);
}

void BaseView::Hide() {
  if (GO object = UIObj()) object->SetActive(false);
}

void BaseView::Close() {
  // Only a bound object: closing never makes one just to destroy it.
  if (Live(m_UIObj)) Common::Utils::SceneHelper::DestroyGameObject(m_UIObj);
}

void BaseView::CloseThenRun(const engine::Ref<engine::Button>& button,
                            std::shared_ptr<BaseView> view, std::function<void()> action) {
  if (button == nullptr) return;
  Common::Utils::SceneHelper::SetButtonClickHandler(
      *button, [view = std::move(view), action = std::move(action)](const std::string&) {
        view->Close();
        if (action) action();
      });
}

}  // namespace Game
