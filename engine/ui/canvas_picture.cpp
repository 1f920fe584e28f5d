/*
 * Paints a canvas into a texture on the CPU. DrawCanvas() lays down an opaque black background,
 * then DrawObject() walks the object tree, turns each rectangle into a pixel box and lets Painter
 * blend images and labels into it. World coordinates serve directly as pixels, which relies on the
 * canvas having been fitted by Canvas::FitToScreen().
 */
#include "engine/ui/canvas_picture.h"

#include <algorithm>
#include <cmath>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

struct PixelBox {
  int x0, y0, x1, y1;  // x1 and y1 outside
};

class Painter {
 public:
  explicit Painter(Texture2D& target) : target_(target) {}

  // Clipping to the texture here lets callers pass boxes that lie partly or wholly off the
  // picture.
  void Fill(const PixelBox& box, Color color) {
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, target_.Height()); ++y) {
      for (int x = std::max(box.x0, 0); x < std::min(box.x1, target_.Width()); ++x)
        Blend(x, y, color);
    }
  }

  void Outline(const PixelBox& box, Color color) {
    Fill({box.x0, box.y0, box.x1, box.y0 + 1}, color);
    Fill({box.x0, box.y1 - 1, box.x1, box.y1}, color);
    // The side columns leave out the corner rows, so in a box at least 2 pixels wide and high a
    // translucent colour is blended once per border pixel.
    Fill({box.x0, box.y0 + 1, box.x0 + 1, box.y1 - 1}, color);
    Fill({box.x1 - 1, box.y0 + 1, box.x1, box.y1 - 1}, color);
  }

 private:
  void Blend(int x, int y, Color color) {
    const Color below(target_.GetPixel(x, y));
    const float a = std::clamp(color.a, 0.0f, 1.0f);
    // Half-transparent red over opaque black gives red 0.5 and alpha 0.5 + 1 * 0.5 = 1, so the
    // picture stays opaque.
    const Color mixed{color.r * a + below.r * (1.0f - a), color.g * a + below.g * (1.0f - a),
                      color.b * a + below.b * (1.0f - a), a + below.a * (1.0f - a)};
    target_.SetPixel(x, y, Color32(mixed));
  }

  Texture2D& target_;
};

PixelBox BoxOf(const RectTransform& rect) {
  // Taking the extremes of the corners means a rotated rectangle is drawn as its upright bounding
  // box.
  const auto corners = rect.GetWorldCorners();
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vector3& corner : corners) {
    minX = std::min(minX, corner.x);
    maxX = std::max(maxX, corner.x);
    minY = std::min(minY, corner.y);
    maxY = std::max(maxY, corner.y);
  }
  return {static_cast<int>(std::lround(minX)), static_cast<int>(std::lround(minY)),
          static_cast<int>(std::lround(maxX)), static_cast<int>(std::lround(maxY))};
}

int CharacterCount(const std::string& text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character
    // counts once.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void DrawLabel(Painter& painter, const RichTextLabel& label, const PixelBox& box, float scale) {
  painter.Outline(box, label.GetColor());
  const int count = CharacterCount(label.Text());
  // Font size 24 at scale 1 gives height 16 and advance 9, with each character box 7 pixels wide.
  const int height = std::max(2, static_cast<int>(label.FontSize() * scale * 0.7f));
  const int advance = std::max(2, height * 3 / 5);
  // Text too long for the box is treated as filling it, so it starts at the left edge under any
  // alignment, and the loop drops the characters that do not fit.
  const int width = std::min(count * advance, box.x1 - box.x0);
  int x = box.x0;
  if (label.HorizontalAlignment() == HorizontalAlignmentOptions::Center) {
    x = box.x0 + (box.x1 - box.x0 - width) / 2;
  } else if (label.HorizontalAlignment() == HorizontalAlignmentOptions::Right) {
    x = box.x1 - width;
  }
  const int y = box.y0 + (box.y1 - box.y0 - height) / 2;
  for (int i = 0; i < count && x + advance <= box.x1; ++i, x += advance) {
    painter.Outline({x + 1, y, x + advance - 1, y + height}, label.GetColor());
  }
}

void DrawObject(Painter& painter, const SceneObject& object, float scale) {
  if (!object.ActiveInHierarchy()) return;
  // An object without a RectTransform draws nothing itself, but its children are still visited.
  if (const auto* rect = dynamic_cast<const RectTransform*>(&object.GetTransform())) {
    const PixelBox box = BoxOf(*rect);
    for (const auto& component : object.Components()) {
      if (component->IsDestroyed() || !component->Enabled()) continue;
      if (const auto* image = dynamic_cast<const Image*>(component.get())) {
        painter.Fill(box, image->GetColor());
      } else if (const auto* label = dynamic_cast<const RichTextLabel*>(component.get())) {
        // Only labels need the scale, for their font size; the box already includes it through the
        // world corners.
        DrawLabel(painter, *label, box, scale);
      }
    }
  }
  const Transform& transform = object.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    DrawObject(painter, transform.GetChild(i).GetSceneObject(), scale);
  }
}

}  // namespace

std::shared_ptr<Texture2D> DrawCanvas(const Canvas& canvas) {
  const auto& device = canvas.GetWorld().Service<DeviceValues>();
  // The canvas is not fitted again here: after a screen change, the picture has the new size but
  // the old placement until the next fit.
  auto picture = std::make_shared<Texture2D>(canvas.GetSceneObject().Name(), device.screenWidth,
                                             device.screenHeight);
  Painter painter(*picture);
  painter.Fill({0, 0, device.screenWidth, device.screenHeight}, Color::black);
  DrawObject(painter, canvas.GetSceneObject(), canvas.ScaleFactor());
  return picture;
}

}  // namespace engine
