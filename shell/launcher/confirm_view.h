#pragma once

#include <functional>
#include <string>

#include "engine/core/ref.h"
#include "shell/launcher/base_view.h"

namespace Game {

// The two-button confirmation: each button closes it, then runs its own action.
class ConfirmView : public BaseView {
 public:
  std::string Path() const override { return "Splash/PopHint"; }
  std::string Name() const override { return "ConfirmView"; }
  void Init() override;

  using BaseView::Show;
  static void Show(std::function<void()> confirm, std::function<void()> cancel);

 private:
  engine::Ref<engine::Button> btnConfirm;
  engine::Ref<engine::Button> btnCancel;
};

}  // namespace Game
