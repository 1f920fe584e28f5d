/*
 * Hands the state of the drawn UI components to a FieldSink under fixed names. Each Fields
 * override runs its base's first, so inherited fields precede its own; Image passes on the
 * sprite's name but not the sprite pointer.
 */
#include "engine/ui/graphics.h"

#include <algorithm>

namespace engine {

void Graphic::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("color", color_);
  sink("raycastTarget", raycastTarget_);
}

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

void Image::Fields(FieldSink& sink) {
  Graphic::Fields(sink);
  sink("spriteName", spriteName_);
  sink("type", type_);
  sink("fillAmount", fillAmount_);
}

void RichTextLabel::Fields(FieldSink& sink) {
  Graphic::Fields(sink);
  sink("text", text_);
  sink("fontSize", fontSize_);
  sink("horizontalAlignment", horizontalAlignment_);
  sink("richText", richText_);
}

void RtlRichTextLabel::Fields(FieldSink& sink) {
  RichTextLabel::Fields(sink);
  sink("farsi", farsi_);
}

}  // namespace engine
