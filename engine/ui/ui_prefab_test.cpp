// Every UI and render component describes itself through its fields, so prefab content and
// copies carry all of it.
#include <gtest/gtest.h>

#include "engine/content/prefab_format.h"
#include "engine/core/component_factory.h"
#include "engine/core/scene_object.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// Reads a prefab from JSON, writes it back and compares the two, component by component. The
// sample values must be ones the components accept unchanged: the slider's 5 is whole and lies
// between 2 and 9, and the dropdown's 1 is a valid index for two options.
TEST(UiPrefabTest, AuthoredValuesOfEveryComponentSurviveReadingAndWriting) {
  ::testing::TestWorld world;
  auto& factory = world->Service<ComponentFactory>();
  // Both sets of types are registered before reading, because the JSON refers to components by
  // type name.
  RegisterUiComponents(factory);
  RegisterRenderComponents(factory);
  // Every value differs from its default, so a field left out of a list shows as a change.
  const Json authored = Json::parse(R"({
    "name": "Root", "tag": "Untagged", "layer": 5, "active": true,
    "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0.0, 0.0], "anchorMax": [1.0, 1.0],
        "pivot": [0.0, 1.0], "anchoredPosition": [3.0, 4.0], "sizeDelta": [-10.0, -20.0]}},
      {"type": "Canvas", "fields": {"enabled": true, "renderMode": 2, "sortingOrder": 7,
        "overrideSorting": true, "scaleFactor": 2.0}},
      {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [720.0, 1280.0],
        "screenMatchMode": 2, "matchWidthOrHeight": 0.5, "scaleFactor": 3.0}},
      {"type": "Image", "fields": {"color": [1.0, 0.0, 0.0, 0.5], "raycastTarget": false,
        "spriteName": "logo", "type": 3, "fillAmount": 0.25}},
      {"type": "RtlRichTextLabel", "fields": {"text": "سلام", "fontSize": 20.0,
        "horizontalAlignment": 4, "richText": false, "farsi": false}},
      {"type": "Button", "fields": {"interactable": false}},
      {"type": "Slider", "fields": {"value": 5.0, "minValue": 2.0, "maxValue": 9.0,
        "wholeNumbers": true, "direction": 1}},
      {"type": "Toggle", "fields": {"isOn": true}},
      {"type": "Dropdown", "fields": {"options": ["a", "b"], "value": 1}},
      {"type": "TextInput", "fields": {"text": "name", "characterLimit": 12}},
      {"type": "Camera", "fields": {"depth": 1.0, "orthographic": true, "orthographicSize": 9.0,
        "fieldOfView": 40.0, "backgroundColor": [0.0, 0.0, 1.0, 1.0], "renderType": 1}},
      {"type": "MeshRenderer", "fields": {"enabled": false, "sortingOrder": 3}},
      {"type": "SkinnedMeshRenderer", "fields": {"sortingOrder": -2}},
      {"type": "LineRenderer", "fields": {"loop": true, "startWidth": 0.5, "endWidth": 0.25,
        "startColor": [0.0, 1.0, 0.0, 1.0], "endColor": [0.0, 0.0, 0.0, 1.0]}}
    ]
  })");
  auto built = PrefabFormat::ReadTemplate(authored);
  // Stops here with the reader's message, since the next step dereferences the result.
  ASSERT_TRUE(built) << built.error().message;
  // The template itself: on a live copy the scaler would drive the canvas at once.
  const Json written = PrefabFormat::Write(**built);
  const Json& components = written["components"];
  // An assertion rather than an expectation: the loop below uses one index for both lists, so they
  // must be equally long.
  ASSERT_EQ(components.size(), authored["components"].size());
  for (size_t i = 0; i < components.size(); ++i) {
    const Json& expected = authored["components"][i];
    // Components are matched by position, so this also checks that writing keeps their order.
    EXPECT_EQ(components[i]["type"], expected["type"]);
    // Walks the authored fields only. A field that is written but not listed above goes unnoticed,
    // so a new component field is covered only once it is added to the JSON.
    for (const auto& [field, value] : expected["fields"].items()) {
      // The comparison is exact. Sample numbers such as 0.5 and 0.25 have exact binary forms; 0.1
      // held in a float would come back as a slightly different double.
      EXPECT_EQ(components[i]["fields"][field], value) << expected["type"] << "." << field;
    }
  }
}

}  // namespace
}  // namespace engine
