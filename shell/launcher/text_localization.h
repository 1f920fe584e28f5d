#pragma once

#include <string>

#include "engine/ui/graphics.h"

namespace UIKit {

enum class ArabicAlignmentOptions { None = 0, Left = 1, Right = 4 };

// A right-to-left capable label that shows the launcher text of one key and refreshes itself
// after every load of texts while it is enabled.
class TextLocalization : public engine::RtlRichTextLabel {
  ENGINE_COMPONENT(TextLocalization)

 public:
  std::string textID;
  bool isLocalizationEnabled = false;
  // The alignment for right-to-left texts (the scene helpers read it).
  ArabicAlignmentOptions arabicAlignment() const {
    return static_cast<ArabicAlignmentOptions>(arabicAlignment_);
  }
  void SetArabicAlignment(ArabicAlignmentOptions value) {
    arabicAlignment_ = static_cast<int>(value);
  }

  // The label's text becomes the text of textID, when localisation is on.
  void Localize();

  void Fields(engine::FieldSink& sink) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int localizer_ = 0;
  int arabicAlignment_ = static_cast<int>(ArabicAlignmentOptions::None);
};

}  // namespace UIKit
