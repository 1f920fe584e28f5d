/*
 * Checks the popup driver against small object trees built under one panel. The fixture's helpers
 * create labelled objects and buttons, and each button's listener appends its name to `clicks`, so
 * a test can tell which presses really arrived. The tests cover choosing the open popup, reading
 * its contents and refusing buttons that a player could not press.
 */
#include "engine/ui/popup_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "testing/test_world.h"

namespace engine {
namespace {

class PopupDriverTest : public ::testing::Test {
 protected:
  Ref<SceneObject> Add(const Ref<SceneObject>& parent, const std::string& name) {
    Ref<SceneObject> object = SceneObject::Create(name);
    object->GetTransform().SetParent(&parent->GetTransform(), false);
    return object;
  }
  // Adds the derived label type, while the driver looks for RichTextLabel, so these tests also
  // rely on the lookup finding a component through its base class.
  Ref<SceneObject> AddLabel(const Ref<SceneObject>& parent, const std::string& name,
                            const std::string& text) {
    Ref<SceneObject> object = Add(parent, name);
    object->AddComponent<RtlRichTextLabel>()->SetText(text);
    return object;
  }
  // Every button gets a child label named "Text", which lets the reading test prove that captions
  // are left out of the popup's labels.
  Ref<Button> AddButton(const Ref<SceneObject>& parent, const std::string& name) {
    Ref<SceneObject> object = Add(parent, name);
    AddLabel(object, "Text", name + " caption");
    Ref<Button> button = object->AddComponent<Button>();
    button->OnClick().AddListener([this, name] { clicks.push_back(name); });
    return button;
  }

  ::testing::TestWorld world;
  Ref<SceneObject> panel = SceneObject::Create("NotchFit");
  std::vector<std::string> clicks;
};

TEST_F(PopupDriverTest, TheOpenPopupIsTheFrontMostChildWithAButtonToPress) {
  Ref<SceneObject> loading = Add(panel, "Launcher");
  AddLabel(loading, "TxtHint", "loading");
  Ref<SceneObject> back = Add(panel, "Back");
  AddButton(back, "BtnBack");
  Ref<SceneObject> front = Add(panel, "Front");
  Ref<Button> frontButton = AddButton(front, "BtnFront");
  // The last child is the front-most of all but holds only a label, so it must be passed over in
  // favour of "Front".
  Ref<SceneObject> late = Add(panel, "NoButtons");
  AddLabel(late, "TxtInfo", "");
  EXPECT_EQ(FindOpenPopup(*panel), front);

  struct Case {
    const char* change;
    std::function<void()> apply;
    Ref<SceneObject> expected;
  };
  // The cases run in order on the same tree, and each starts from the state the one before it
  // left. In the last one the front button is still not interactable, so once "Back" awaits
  // destruction no candidate remains and the result is null.
  const std::vector<Case> cases = {
      {"front popup hidden", [&] { front->SetActive(false); }, back},
      {"front button cannot be pressed",
       [&] {
         front->SetActive(true);
         frontButton->SetInteractable(false);
       },
       back},
      {"back popup closed in this frame", [&] { world->Destroy(*back); }, {}},
  };
  for (const Case& c : cases) {
    c.apply();
    EXPECT_EQ(FindOpenPopup(*panel), c.expected) << c.change;
  }
}

TEST_F(PopupDriverTest, ReadsTheShownLabelsAndButtonsInDrawingOrder) {
  Ref<SceneObject> popup = Add(panel, "HintView");
  Ref<SceneObject> body = Add(popup, "Panel");
  AddLabel(body, "TxtTitle", "Update");
  AddLabel(body, "TxtInfo", "Download failed");
  // Hidden through its object rather than its component, so the walk stops before it looks for a
  // label.
  AddLabel(body, "TxtHidden", "not shown")->SetActive(false);
  AddButton(body, "BtnConfirm");
  AddButton(body, "BtnCancel")->SetInteractable(false);
  AddButton(body, "BtnRetry");

  const PopupContents contents = ReadPopup(*popup);
  EXPECT_EQ(contents.name, "HintView");
  ASSERT_EQ(contents.labels.size(), 2u);
  EXPECT_EQ(contents.LabelText("TxtTitle"), "Update");
  EXPECT_EQ(contents.LabelText("TxtInfo"), "Download failed");
  EXPECT_EQ(contents.LabelText("Text"), std::nullopt);  // captions belong to their buttons
  // "BtnCancel" is shown but not interactable, so it is missing while the buttons around it keep
  // their order.
  EXPECT_EQ(contents.buttons, (std::vector<std::string>{"BtnConfirm", "BtnRetry"}));
}

TEST_F(PopupDriverTest, ClicksOnlyAButtonThePlayerCouldPress) {
  Ref<SceneObject> popup = Add(panel, "ConfirmView");
  AddButton(popup, "BtnConfirm");
  AddButton(popup, "BtnCancel")->SetInteractable(false);
  Ref<Button> hidden = AddButton(popup, "BtnHidden");
  hidden->GetSceneObject().SetActive(false);

  EXPECT_TRUE(ClickPopupButton(*popup, "BtnConfirm"));
  // Three different reasons for refusal: not interactable, inactive, and no such object. The error
  // must contain the requested name in each case.
  for (const char* refused : {"BtnCancel", "BtnHidden", "BtnMissing"}) {
    Status clicked = ClickPopupButton(*popup, refused);
    ASSERT_FALSE(clicked) << refused;
    EXPECT_NE(clicked.error().message.find(refused), std::string::npos);
  }
  // Checked after the refusals as well, so it also proves that none of them reached a listener.
  EXPECT_EQ(clicks, (std::vector<std::string>{"BtnConfirm"}));
}

}  // namespace
}  // namespace engine
