// The runner reads the launcher's views and presses popups as a player would, on the sample's
// view templates.
#include <gtest/gtest.h>

#include "app/composition.h"
#include "app/launcher_popup.h"
#include "app/loading_progress.h"
#include "shell/launcher/agreement_view.h"
#include "shell/launcher/base_view.h"
#include "shell/launcher/confirm_view.h"
#include "shell/launcher/hint_view.h"
#include "shell/launcher/update_view.h"
#include "testing/test_world.h"

namespace tarnwick {
namespace {

class LauncherViewReading : public ::testing::Test {
 protected:
  LauncherViewReading() {
    world->GetPaths().streamingAssetsPath = TARNWICK_SAMPLE_PATH;
    ComposeWorld(world.World());
  }

  testing::TestWorld world;
  std::vector<std::string> ran;
};

TEST_F(LauncherViewReading, APopupShowsItsTextsAndItsGoingOnButtonIsPressed) {
  Game::HintView::Show("Update", "Some files failed", [this] { ran.push_back("hint"); });
  std::optional<LauncherPopup> popup = FindLauncherPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->title, "Update");
  EXPECT_EQ(popup->text, "Some files failed");
  EXPECT_EQ(popup->button, "BtnConfirm");
  ASSERT_TRUE(Press(*popup));
  EXPECT_EQ(ran, (std::vector<std::string>{"hint"}));
  world.Step();
  EXPECT_FALSE(FindLauncherPopup());
}

TEST_F(LauncherViewReading, TheConfirmingButtonIsPressedBeforeAnyOther) {
  Game::ConfirmView::Show([this] { ran.push_back("confirm"); },
                          [this] { ran.push_back("cancel"); });
  std::optional<LauncherPopup> confirm = FindLauncherPopup();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->button, "BtnConfirm");
  ASSERT_TRUE(Press(*confirm));
  world.Step();

  Game::AgreementView::Show([this] { ran.push_back("accept"); });
  std::optional<LauncherPopup> agreement = FindLauncherPopup();
  ASSERT_TRUE(agreement);
  EXPECT_EQ(agreement->button, "BtnAccept");
  ASSERT_TRUE(Press(*agreement));
  EXPECT_EQ(ran, (std::vector<std::string>{"confirm", "accept"}));
}

TEST_F(LauncherViewReading, TheLoadingViewIsNoPopupAndShowsItsBarAndLine) {
  EXPECT_FALSE(ReadLoadingView());
  auto view = Game::BaseView::CreateView<Game::UpdateView>();
  view->SetProgress(25);
  view->SetProgressText("Downloading 2.50/10.00MB(25%)");
  EXPECT_EQ(ReadLoadingView(), (LoadingState{25, "Downloading 2.50/10.00MB(25%)"}));
  EXPECT_FALSE(FindLauncherPopup());
  view->Hide();
  EXPECT_FALSE(ReadLoadingView());
}

}  // namespace
}  // namespace tarnwick
