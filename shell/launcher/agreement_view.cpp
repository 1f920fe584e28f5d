#include "shell/launcher/agreement_view.h"

#include "engine/core/world.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/confirm_view.h"

namespace Game {

using Common::Utils::SceneHelper;

void AgreementView::Init() {
  const engine::Ref<engine::SceneObject> view = UIObj();
  btnConfirm = SceneHelper::GetTheChildComponent<engine::Button>(view, "BtnAccept");
  btnRefuse = SceneHelper::GetTheChildComponent<engine::Button>(view, "BtnRefuse");
}

void AgreementView::Show(std::function<void()> action) {
  auto view = CreateView<AgreementView>();
  CloseThenRun(view->btnConfirm, view, std::move(action));
  if (view->btnRefuse != nullptr) {
    SceneHelper::SetButtonClickHandler(*view->btnRefuse, [](const std::string&) {
      ConfirmView::Show([] { engine::World::Current().Quit(); }, nullptr);
    });
  }
  view->Show();
}

}  // namespace Game
