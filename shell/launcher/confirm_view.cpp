#include "shell/launcher/confirm_view.h"

#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"

namespace Game {

using Common::Utils::SceneHelper;

void ConfirmView::Init() {
  const engine::Ref<engine::SceneObject> view = UIObj();
  btnConfirm = SceneHelper::GetTheChildComponent<engine::Button>(view, "BtnConfirm");
  btnCancel = SceneHelper::GetTheChildComponent<engine::Button>(view, "BtnCancel");
}

void ConfirmView::Show(std::function<void()> confirm, std::function<void()> cancel) {
  auto view = CreateView<ConfirmView>();
  CloseThenRun(view->btnConfirm, view, std::move(confirm));
  CloseThenRun(view->btnCancel, view, std::move(cancel));
  view->Show();
}

}  // namespace Game
