#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/math/color.h"

namespace engine {

class Sprite;

// Something drawn inside its object's rect transform.
class Graphic : public Behaviour {
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool value) { raycastTarget_ = value; }

  void Fields(FieldSink& sink) override;

 private:
  Color color_ = Color::white;
  bool raycastTarget_ = true;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

// A sprite, or a plain colour without one, filling the rectangle. The sprite is set by code
// (late-bound atlases); content names it with `spriteName`.
class Image : public Graphic {
  ENGINE_COMPONENT(Image)

 public:
  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  const std::string& SpriteName() const { return spriteName_; }
  void SetSpriteName(std::string name) { spriteName_ = std::move(name); }
  ImageType Type() const { return static_cast<ImageType>(type_); }
  void SetType(ImageType type) { type_ = static_cast<int>(type); }
  float FillAmount() const { return fillAmount_; }
  // Clamped to [0, 1].
  void SetFillAmount(float amount);

  void Fields(FieldSink& sink) override;

 private:
  std::shared_ptr<Sprite> sprite_;
  std::string spriteName_;
  int type_ = static_cast<int>(ImageType::Simple);
  float fillAmount_ = 1.0f;
};

// Horizontal alignments of the rich text labels, as flags.
enum class HorizontalAlignmentOptions {
  Left = 1,
  Center = 2,
  Right = 4,
  Justified = 8,
  Flush = 16,
  Geometry = 32
};

// A label of rich text.
class RichTextLabel : public Graphic {
  ENGINE_COMPONENT(RichTextLabel)

 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size) { fontSize_ = size; }
  HorizontalAlignmentOptions HorizontalAlignment() const {
    return static_cast<HorizontalAlignmentOptions>(horizontalAlignment_);
  }
  void SetHorizontalAlignment(HorizontalAlignmentOptions alignment) {
    horizontalAlignment_ = static_cast<int>(alignment);
  }
  bool RichText() const { return richText_; }
  void SetRichText(bool value) { richText_ = value; }

  void Fields(FieldSink& sink) override;

 private:
  std::string text_;
  float fontSize_ = 36.0f;
  int horizontalAlignment_ = static_cast<int>(HorizontalAlignmentOptions::Left);
  bool richText_ = true;
};

// The rich text label for right-to-left scripts, found by its type name.
class RtlRichTextLabel : public RichTextLabel {
  ENGINE_COMPONENT(RtlRichTextLabel)

 public:
  bool Farsi() const { return farsi_; }
  void SetFarsi(bool value) { farsi_ = value; }

  void Fields(FieldSink& sink) override;

 private:
  bool farsi_ = true;
};

}  // namespace engine
