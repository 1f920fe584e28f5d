#pragma once

#include <string>

#include "engine/core/ref.h"
#include "shell/launcher/base_view.h"

namespace engine {
class RichTextLabel;
class Slider;
class Transform;
}  // namespace engine

namespace Game {

// The launcher's loading view: progress bar, progress and status lines, the announcement, and
// the logos. Which of the announcement, the age-limit badge and the two logos show, the bar's
// direction and the right-to-left mirroring follow the device language. Every element may be
// missing; what is missing is skipped.
class UpdateView : public BaseView {
 public:
  std::string Path() const override { return "Splash/SplashLoading"; }
  std::string Name() const override { return "Launcher"; }

  void Init() override;
  // Shows the language's elements again, empties the status and progress lines and the bar.
  void Reset();
  void SetProgress(float percentage);
  void SetProgressText(const std::string& text);
  void SetStatusText(const std::string& text);
  void SetAnnouncementText(const std::string& text);

 private:
  void ApplyVisibility();

  engine::Ref<engine::RichTextLabel> txtAnno;
  engine::Ref<engine::RichTextLabel> txtStat;
  engine::Ref<engine::RichTextLabel> txtProg;
  engine::Ref<engine::Slider> slider;
  engine::Ref<engine::Transform> ageLimit;
  engine::Ref<engine::Transform> logo;
  engine::Ref<engine::Transform> logo_china;
};

}  // namespace Game
