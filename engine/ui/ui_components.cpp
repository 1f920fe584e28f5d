/*
 * Registers the UI component types with a factory, one call for each type. Content and scripts
 * that add a component by its name depend on this list, so a new UI component needs its own line
 * here.
 */
#include "engine/ui/ui_components.h"

#include "engine/core/component_factory.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectables.h"

namespace engine {

void RegisterUiComponents(ComponentFactory& factory) {
  factory.Register<RectTransform>();
  factory.Register<Canvas>();
  factory.Register<CanvasScaler>();
  factory.Register<Image>();
  factory.Register<RichTextLabel>();
  factory.Register<RtlRichTextLabel>();
  factory.Register<Button>();
  factory.Register<Slider>();
  factory.Register<Toggle>();
  factory.Register<Dropdown>();
  factory.Register<TextInput>();
}

}  // namespace engine
