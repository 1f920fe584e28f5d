#pragma once

#include <functional>
#include <string>

#include "engine/core/ref.h"
#include "shell/launcher/base_view.h"

namespace engine {
class RichTextLabel;
}  // namespace engine

namespace Game {

// The one-button popup: title, content, and a confirm button that closes it and then runs the
// action.
class HintView : public BaseView {
 public:
  std::string Path() const override { return "Splash/PopUpdateFailed"; }
  std::string Name() const override { return "HintView"; }
  void Init() override;

  using BaseView::Show;
  // A popup already open binds again: its texts and button action are replaced.
  static void Show(const std::string& title, const std::string& content,
                   std::function<void()> action);

 private:
  engine::Ref<engine::RichTextLabel> txtTitle;
  engine::Ref<engine::RichTextLabel> txtContent;
  engine::Ref<engine::Button> btnConfirm;
};

}  // namespace Game
