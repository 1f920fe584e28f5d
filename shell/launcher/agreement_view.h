#pragma once

#include <functional>
#include <string>

#include "engine/core/ref.h"
#include "shell/launcher/base_view.h"

namespace Game {

// The terms popup. Accepting closes it and runs the action; refusing asks again in a
// confirmation over it, whose confirm quits the application and whose cancel goes back to the
// terms.
class AgreementView : public BaseView {
 public:
  std::string Path() const override { return "Splash/PopServices"; }
  std::string Name() const override { return "AgreenmentView"; }
  void Init() override;

  using BaseView::Show;
  static void Show(std::function<void()> action);

 private:
  engine::Ref<engine::Button> btnConfirm;
  engine::Ref<engine::Button> btnRefuse;
};

}  // namespace Game
