/*
 * Fills and opens the one-button popup. The static Show obtains the view, writes its texts and
 * binds the button before making it visible, using the references that Init looks up by child
 * name.
 */
#include "shell/launcher/hint_view.h"

#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"

namespace Game {

using Common::Utils::SceneHelper;

void HintView::Init() {
  const engine::Ref<engine::SceneObject> view = UIObj();
  txtTitle = SceneHelper::GetTheChildComponent<engine::RichTextLabel>(view, "TxtTitle");
  txtContent = SceneHelper::GetTheChildComponent<engine::RichTextLabel>(view, "TxtInfo");
  btnConfirm = SceneHelper::GetTheChildComponent<engine::Button>(view, "BtnConfirm");
}

void HintView::Show(const std::string& title, const std::string& content,
                    std::function<void()> action) {
  auto view = CreateView<HintView>();
  // A label that was not found is skipped, so the popup still opens with its other text.
  if (view->txtTitle != nullptr) view->txtTitle->SetText(title);
  if (view->txtContent != nullptr) view->txtContent->SetText(content);
  CloseThenRun(view->btnConfirm, view, std::move(action));
  view->Show();
}

}  // namespace Game
