/*
 * Keeps a label's text current: enabling registers a refresh callback and fills the text at once,
 * disabling removes the callback again.
 */
#include "shell/launcher/text_localization.h"

#include "shell/launcher/localization_manager.h"

namespace UIKit {

void TextLocalization::Localize() {
  if (isLocalizationEnabled) SetText(LocalizationManager::Instance().GetValue(textID));
}

void TextLocalization::OnEnable() {
  RtlRichTextLabel::OnEnable();
  // The callback holds a bare this, so OnDisable has to remove it before the label goes.
  localizer_ = LocalizationManager::AddLocalizer([this] { Localize(); });
  Localize();
}

void TextLocalization::OnDisable() {
  RtlRichTextLabel::OnDisable();
  LocalizationManager::RemoveLocalizer(localizer_);
  localizer_ = 0;
}

void TextLocalization::Fields(engine::FieldSink& sink) {
  RtlRichTextLabel::Fields(sink);
  sink("textID", textID);
  sink("isLocalizationEnabled", isLocalizationEnabled);
  sink("arabicAlignment", arabicAlignment_);
}

}  // namespace UIKit
