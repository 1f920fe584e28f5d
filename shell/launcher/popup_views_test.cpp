/*
 * Drives the launcher's popups by button name: a test shows a view, finds the open popup under the
 * view panel, presses a button and compares what the callbacks wrote to a journal. A press runs
 * its callback at once, but the closed popup's object goes only with the next world step, so tests
 * step the world before they count objects or expect a handle to read null. The last test takes
 * the same path from Lua.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/popup_driver.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/agreement_view.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/confirm_view.h"
#include "shell/launcher/hint_view.h"
#include "shell/launcher/view_test_support.h"
#include "testing/expected.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Game {
namespace {

using engine::Ref;
using engine::SceneObject;
using GO = Ref<SceneObject>;

class PopupViewsTest : public testing::LuaTest {
 protected:
  // The templates have to be in place before a test shows its first view; world is a member, so it
  // is already built when this body runs.
  PopupViewsTest() { test::UseSampleViews(world.World()); }

  GO OpenPopup() { return engine::FindOpenPopup(*BaseView::ViewPanel()); }
  // Gives an empty text when nothing is open, so a callback can record that state without a null
  // check.
  std::string OpenPopupName() {
    GO popup = OpenPopup();
    return popup == nullptr ? "" : popup->Name();
  }
  // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
  void Click(const std::string& button) {
    GO popup = OpenPopup();
    ASSERT_NE(popup, nullptr) << "no popup to press " << button;
    ASSERT_TRUE(engine::ClickPopupButton(*popup, button)) << button;
  }
  int Count(const std::string& name) { return test::CountNamed(*GameDefine::UICanvas(), name); }

  testing::TestWorld world;
  // Callbacks append here, so the order of the entries is the order of the calls.
  std::vector<std::string> journal;
};

TEST_F(PopupViewsTest, HintViewShowsItsTextsAndClosesBeforeItsActionOpensTheNext) {
  HintView::Show("Update", "Download failed", [&] {
    // Closed already: no popup is open while the action runs, and the next one is a new object.
    journal.push_back("action sees open popup '" + OpenPopupName() + "'");
    HintView::Show("Again", "Retry failed", [&] { journal.push_back("second"); });
  });
  GO first = OpenPopup();
  ASSERT_NE(first, nullptr);
  const engine::PopupContents contents = engine::ReadPopup(*first);
  EXPECT_EQ(contents.name, "HintView");
  EXPECT_EQ(contents.LabelText("TxtTitle"), "Update");
  EXPECT_EQ(contents.LabelText("TxtInfo"), "Download failed");
  EXPECT_EQ(contents.buttons, std::vector<std::string>{"BtnConfirm"});

  Click("BtnConfirm");
  EXPECT_EQ(journal, std::vector<std::string>{"action sees open popup ''"});
  // The step completes the destruction of the closed popup; from then on the old handle compares
  // equal to null.
  world.Step();
  EXPECT_EQ(first, nullptr);
  GO second = OpenPopup();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(engine::ReadPopup(*second).LabelText("TxtTitle"), "Again");
  EXPECT_EQ(Count("HintView"), 1);

  Click("BtnConfirm");
  world.Step();
  EXPECT_EQ(journal.back(), "second");
  EXPECT_EQ(Count("HintView"), 0);
}

TEST_F(PopupViewsTest, ASecondHintViewBindsToTheOpenOneAndReplacesItsTextsAndAction) {
  HintView::Show("First", "one", [&] { journal.push_back("first"); });
  GO open = OpenPopup();
  HintView::Show("Second", "two", [&] { journal.push_back("second"); });
  // The second Show reuses the object, so a handle taken before it stays valid.
  EXPECT_EQ(OpenPopup(), open);
  EXPECT_EQ(Count("HintView"), 1);
  EXPECT_EQ(engine::ReadPopup(*open).LabelText("TxtInfo"), "two");
  Click("BtnConfirm");
  // Only the replacing action may run; an entry "first" would mean that both were kept.
  EXPECT_EQ(journal, std::vector<std::string>{"second"});
}

TEST_F(PopupViewsTest, HintViewShowsAnInactivePlacedPopup) {
  // An object with the view's name, already in the panel but switched off, has to be found and
  // activated instead of a second one being made.
  GO placed = SceneObject::Create("HintView");
  placed->GetTransform().SetParent(&BaseView::ViewPanel()->GetTransform(), false);
  placed->SetActive(false);
  HintView::Show("t", "c", nullptr);
  EXPECT_TRUE(placed->ActiveSelf());
  EXPECT_EQ(Count("HintView"), 1);
}

TEST_F(PopupViewsTest, EachConfirmViewButtonClosesItThenRunsItsOwnAction) {
  for (const char* button : {"BtnConfirm", "BtnCancel"}) {
    SCOPED_TRACE(button);
    journal.clear();
    ConfirmView::Show([&] { journal.push_back("confirm " + OpenPopupName()); },
                      [&] { journal.push_back("cancel " + OpenPopupName()); });
    EXPECT_EQ(OpenPopupName(), "ConfirmView");
    Click(button);
    world.Step();
    // The popup is closed before its action runs, so the name part is empty and the expected entry
    // ends in a blank.
    EXPECT_EQ(journal, std::vector<std::string>{std::string(button) == "BtnConfirm" ? "confirm "
                                                                                    : "cancel "});
    EXPECT_EQ(Count("ConfirmView"), 0);
  }
}

TEST_F(PopupViewsTest, RefusingTheTermsAsksAgainOverThemAndConfirmingQuits) {
  AgreementView::Show([&] { journal.push_back("accepted"); });
  EXPECT_EQ(OpenPopupName(), "AgreenmentView");

  Click("BtnRefuse");
  world.Step();
  EXPECT_EQ(OpenPopupName(), "ConfirmView");
  // The terms stay alive beneath the question, which is why cancelling can uncover them again.
  EXPECT_EQ(Count("AgreenmentView"), 1);
  Click("BtnCancel");
  world.Step();
  EXPECT_EQ(OpenPopupName(), "AgreenmentView");
  EXPECT_FALSE(world->QuitRequested());

  // No step is needed between the two presses: the question is already the open popup when
  // BtnRefuse returns.
  Click("BtnRefuse");
  Click("BtnConfirm");
  EXPECT_TRUE(world->QuitRequested());
  // Neither refusing nor quitting may run the accept action.
  EXPECT_TRUE(journal.empty());
}

TEST_F(PopupViewsTest, AcceptingTheTermsClosesThemThenRunsTheAction) {
  AgreementView::Show([&] { journal.push_back("accepted, open: '" + OpenPopupName() + "'"); });
  Click("BtnAccept");
  world.Step();
  EXPECT_EQ(journal, std::vector<std::string>{"accepted, open: ''"});
  EXPECT_EQ(Count("AgreenmentView"), 0);
}

TEST_F(PopupViewsTest, LuaOpensPopupsWhoseButtonsCallBack) {
  Bind(&UIKit::AddLauncherLuaBindings);
  ASSERT_EQ(Run(R"(
    pressed = {}
    Shell.Game.HintView.Show("Title", "Text", function() pressed[#pressed + 1] = "hint" end)
  )"),
            "");
  EXPECT_EQ(engine::ReadPopup(*OpenPopup()).LabelText("TxtTitle"), "Title");
  Click("BtnConfirm");
  world.Step();
  // The confirm action is nil here; the test presses only the other button.
  ASSERT_EQ(Run(R"(Shell.Game.ConfirmView.Show(nil, function() pressed[#pressed + 1] = "no" end))"),
            "");
  Click("BtnCancel");
  world.Step();
  ASSERT_EQ(Run(R"(Shell.Game.AgreementView.Show(function() pressed[#pressed + 1] = "yes" end))"),
            "");
  Click("BtnAccept");
  // Each button must have reached its own Lua function, once and in the order of the presses.
  EXPECT_EQ(Eval<std::string>("table.concat(pressed, ',')"), "hint,no,yes");
}

}  // namespace
}  // namespace Game
