/*
 * Drives the controls the way code, a player and a Lua script do, and checks which listeners run,
 * with what values and in what order. The tests collect events in local lists or counters, or in a
 * Lua table, so a surplus event fails a test just as a missing one does. The fixture gives each
 * test its own world, with the UI components registered and the Lua bindings in place.
 */
#include "engine/ui/selectables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component_factory.h"
#include "engine/core/scene_object.h"
#include "engine/ui/bind_ui.h"
#include "engine/ui/ui_components.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class SelectablesTest : public ::testing::LuaTest {
 protected:
  // The Lua test adds components by name, so the names must be in this world's factory before its
  // script runs.
  SelectablesTest() {
    RegisterUiComponents(world->Service<ComponentFactory>());
    Bind(&AddUiLuaBindings);
  }

  ::testing::TestWorld world;
};

TEST_F(SelectablesTest, RemovingCodeListenersKeepsTheAuthoredOnes) {
  Ref<Button> button = SceneObject::Create("Btn")->AddComponent<Button>();
  std::vector<std::string> calls;
  button->OnClick().AddPersistentListener([&] { calls.push_back("authored"); });
  button->OnClick().AddListener([&] { calls.push_back("code"); });
  button->Click();
  // Clears only the listeners from AddListener. The first click records "authored" and "code", the
  // second only "authored".
  button->OnClick().RemoveAllListeners();
  button->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"authored", "code", "authored"}));
}

TEST_F(SelectablesTest, PlayerOperationsNeedAnInteractableActiveControl) {
  Ref<SceneObject> object = SceneObject::Create("Controls");
  Ref<Button> button = object->AddComponent<Button>();
  Ref<Toggle> toggle = object->AddComponent<Toggle>();
  int clicks = 0;
  button->OnClick().AddListener([&] { ++clicks; });
  button->SetInteractable(false);
  button->Click();
  toggle->SetInteractable(true);
  // The toggle stays interactable here, so only the inactive object can stop its click.
  object->SetActive(false);
  toggle->Click();
  object->SetActive(true);
  button->SetInteractable(true);
  button->Click();
  toggle->Click();
  EXPECT_EQ(clicks, 1);
  // One flip leaves it on. Had the click on the inactive object counted too, two flips would have
  // turned it off again.
  EXPECT_TRUE(toggle->IsOn());
}

TEST_F(SelectablesTest, ValuesAreClampedAndOnlyChangesNotify) {
  Ref<SceneObject> object = SceneObject::Create("Controls");
  Ref<Slider> slider = object->AddComponent<Slider>();
  Ref<Dropdown> dropdown = object->AddComponent<Dropdown>();
  std::vector<float> values;
  std::vector<int> choices;
  slider->OnValueChanged().AddListener([&](float v) { values.push_back(v); });
  dropdown->OnValueChanged().AddListener([&](int v) { choices.push_back(v); });
  // From 0, 1.5 is clamped to 1 and notifies; setting 1 again changes nothing; -2 is clamped to 0
  // and notifies. The events are therefore 1, 0.
  slider->SetValue(1.5f);
  slider->SetValue(1.0f);
  slider->SetValue(-2.0f);
  slider->SetValueWithoutNotify(0.25f);
  dropdown->SetOptions({"a", "b", "c"});
  // With three options the last index is 2, so 7 becomes 2 and -1 becomes 0.
  dropdown->SetValue(7);
  dropdown->SetValue(-1);
  EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f}));
  EXPECT_EQ(slider->Value(), 0.25f);
  EXPECT_EQ(choices, (std::vector<int>{2, 0}));
  EXPECT_EQ(dropdown->CaptionText(), "a");
}

TEST_F(SelectablesTest, TypingIsCutToTheCharacterLimitByCharacters) {
  Ref<TextInput> input = SceneObject::Create("Input")->AddComponent<TextInput>();
  std::vector<std::string> changed, ended;
  input->OnValueChanged().AddListener([&](std::string t) { changed.push_back(t); });
  input->OnEndEdit().AddListener([&](std::string t) { ended.push_back(t); });
  input->SetCharacterLimit(3);
  // Each letter takes two bytes in UTF-8. A limit of 3 must keep six of the eight bytes; a cut by
  // bytes would split the second letter.
  input->Type("\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85");  // four Arabic letters
  input->EndEdit();
  EXPECT_EQ(changed, (std::vector<std::string>{"\xd8\xb3\xd9\x84\xd8\xa7"}));
  EXPECT_EQ(ended, changed);
}

TEST_F(SelectablesTest, LuaBuildsControlsAndOwnsItsListeners) {
  // Run gives the error text, empty on success, so a failing script stops the test before its
  // globals are read.
  ASSERT_EQ(Run(R"(
    local E = Shell.Engine
    local go = E.SceneObject.Create("Panel")
    local rect = go:AddComponent("RectTransform")
    rect.SizeDelta = E.Vector2.New(300, 40)
    local slider = go:AddComponent("Slider")
    seen = {}
    slider:AddValueChangedListener(function(v) seen[#seen + 1] = v end)
    slider.Direction = E.SliderDirection.RightToLeft
    slider.Value = 0.5
    slider:RemoveAllValueChangedListeners()
    slider.Value = 0.75
    width = go:GetTransform().Rect.width
    direction = slider.Direction
  )"),
            "");
  // The listener is removed between the two assignments, so 0.5 is seen and 0.75 is not.
  EXPECT_EQ(Eval<int>("#seen"), 1);
  EXPECT_EQ(Eval<double>("seen[1]"), 0.5);
  EXPECT_EQ(Eval<double>("width"), 300.0);
  EXPECT_EQ(Eval<int>("direction"), 1);
}

}  // namespace
}  // namespace engine
