/*
 * Looks up the loading view's elements by name once, in Init, and writes through the kept
 * references afterwards, skipping null ones. Visibility is worked out from the language in Init
 * and again on each Reset, whereas the bar's direction and the mirroring are set in Init alone.
 */
#include "shell/launcher/update_view.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/scene_helper.h"

namespace Game {

namespace {

using Common::Utils::SceneHelper;

void SetText(const engine::Ref<engine::RichTextLabel>& label, const std::string& text) {
  if (label != nullptr) label->SetText(text);
}

// Serves labels and transforms alike, because both lead to their scene object; the whole object is
// switched, not just the component.
template <class T>
void SetActive(const engine::Ref<T>& element, bool active) {
  if (element != nullptr) element->GetSceneObject().SetActive(active);
}

bool ShowsAnnouncement(const std::string& language) { return language == "cn" || language == "tc"; }

}  // namespace

void UpdateView::Init() {
  const engine::Ref<engine::SceneObject> view = UIObj();
  txtAnno = SceneHelper::GetTheChildComponent<engine::RichTextLabel>(view, "TxtAnnouncement");
  txtStat = SceneHelper::GetTheChildComponent<engine::RichTextLabel>(view, "TxtHint");
  txtProg = SceneHelper::GetTheChildComponent<engine::RichTextLabel>(view, "TxtProgress");
  slider = SceneHelper::GetTheChildComponent<engine::Slider>(view, "SplashBar");
  ageLimit = SceneHelper::FindTheChild(view, "BgAgeLimit");
  logo = SceneHelper::FindTheChild(view, "Logo");
  logo_china = SceneHelper::FindTheChild(view, "LogoChina");

  // Mirroring is decided here, before any other launcher UI shows.
  const bool rightToLeft = GameDefine::SimpleLanguage() == "fa";
  if (slider != nullptr) {
    slider->SetDirection(rightToLeft ? engine::SliderDirection::RightToLeft
                                     : engine::SliderDirection::LeftToRight);
  }
  AribicSetScaleX::SetEnabled(rightToLeft);
  ApplyVisibility();
}

void UpdateView::ApplyVisibility() {
  // For "cn" and "tc" the announcement, the age badge and logo_china show; every other code shows
  // logo alone.
  const bool announcement = ShowsAnnouncement(GameDefine::SimpleLanguage());
  SetActive(txtAnno, announcement);
  SetActive(ageLimit, announcement);
  SetActive(logo, !announcement);
  SetActive(logo_china, announcement);
}

// The announcement's text stays as it was; only its visibility is set again.
void UpdateView::Reset() {
  ApplyVisibility();
  SetText(txtStat, "");
  SetText(txtProg, "");
  if (slider != nullptr) slider->SetValue(0.0f);
}

// Takes a percentage, so 25 puts the bar at 0.25; the value is not clamped here.
void UpdateView::SetProgress(float percentage) {
  if (slider != nullptr) slider->SetValue(percentage / 100.0f);
}

void UpdateView::SetProgressText(const std::string& text) { SetText(txtProg, text); }

void UpdateView::SetStatusText(const std::string& text) { SetText(txtStat, text); }

void UpdateView::SetAnnouncementText(const std::string& text) { SetText(txtAnno, text); }

}  // namespace Game
