#include "shell/launcher/bind_views.h"

#include <functional>
#include <optional>
#include <string>

#include "engine/lua/binding/binder.h"
#include "shell/launcher/agreement_view.h"
#include "shell/launcher/confirm_view.h"
#include "shell/launcher/game_scheduler.h"
#include "shell/launcher/hint_view.h"

namespace Game {

namespace {

using Action = std::optional<std::function<void()>>;

std::function<void()> Or(Action action) { return action.value_or(nullptr); }

}  // namespace

// Views are bound by their opening calls only: a view object itself belongs to its popup's
// buttons, so Lua never holds one.
void BindViews(lua_State* L) {
  engine::lua::Binder binder(L);
  binder.Class<HintView>("Game.HintView")
      .StaticMethod("Show", [](const std::string& title, const std::string& content,
                               Action action) { HintView::Show(title, content, Or(action)); });
  binder.Class<ConfirmView>("Game.ConfirmView")
      .StaticMethod("Show", [](Action confirm, Action cancel) {
        ConfirmView::Show(Or(confirm), Or(cancel));
      });
  binder.Class<AgreementView>("Game.AgreementView").StaticMethod("Show", [](Action action) {
    AgreementView::Show(Or(action));
  });
  binder.Class<GameScheduler, engine::Behaviour>("Game.GameScheduler")
      .StaticProperty("Instance", [] { return &GameScheduler::Instance(); })
      .Property("Initialize", &GameScheduler::Initialize)
      .Method("Reset", &GameScheduler::Reset);
}

}  // namespace Game
