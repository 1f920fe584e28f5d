/*
 * Checks how the loading view gets its object and what it does to the elements in it. Creating a
 * view either adopts an object named "Launcher" already on the canvas or copies the template under
 * the view panel, and the later tests read the elements back by name. Closing only marks the
 * object for destruction, so a world step has to pass before the handle reads null. The language
 * test builds its own world for each case, because the language must be set before the view is
 * created.
 */
#include "shell/launcher/update_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/view_test_support.h"
#include "testing/test_world.h"

namespace Game {
namespace {

using engine::Ref;
using engine::SceneObject;
using GO = Ref<SceneObject>;

GO Element(const GO& view, const std::string& name) {
  return Common::Utils::SceneHelper::FindChildGO(view, name);
}

// Both the element and its label must exist, as neither result is checked for null.
std::string TextOf(const GO& view, const std::string& name) {
  return Element(view, name)->GetComponent<engine::RichTextLabel>()->Text();
}

class UpdateViewTest : public ::testing::Test {
 protected:
  UpdateViewTest() { test::UseSampleViews(world.World()); }

  testing::TestWorld world;
};

TEST_F(UpdateViewTest, ACanvasHoldingTheViewAlreadyGetsNoSecondCopy) {
  // Nested one level below the panel's direct children, so a search of the direct children alone
  // would miss it and make a second copy.
  GO placed = SceneObject::Create("Launcher");
  GO deep = SceneObject::Create("Deep");
  deep->GetTransform().SetParent(&BaseView::ViewPanel()->GetTransform(), false);
  placed->GetTransform().SetParent(&deep->GetTransform(), false);

  auto view = BaseView::CreateView<UpdateView>();
  EXPECT_EQ(view->UIObj(), placed);
  EXPECT_EQ(test::CountNamed(*GameDefine::UICanvas(), "Launcher"), 1);
}

TEST_F(UpdateViewTest, WithoutOneTheTemplateIsCopiedUnderTheViewPanel) {
  GO panel = BaseView::ViewPanel();
  ASSERT_NE(panel, nullptr);
  // With the panel at scale 2, a copy that kept its world scale on being attached would end at a
  // local scale of 0.5 instead of one.
  panel->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});

  auto view = BaseView::CreateView<UpdateView>();
  GO made = view->UIObj();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name(), "Launcher");
  EXPECT_EQ(made->GetTransform().GetParent(), Ref<engine::Transform>(&panel->GetTransform()));
  EXPECT_EQ(made->GetTransform().LocalScale(), engine::Vector3::one);
  // These are the names Init looks up; since the view skips what it can't find, a misspelt one
  // would otherwise pass unnoticed.
  for (const char* element : {"TxtAnnouncement", "TxtHint", "TxtProgress", "SplashBar",
                              "BgAgeLimit", "Logo", "LogoChina"}) {
    EXPECT_NE(Element(made, element), nullptr) << element;
  }
  // The binding lasts: a second view of the same name shares the object.
  EXPECT_EQ(view->UIObj(), made);
  EXPECT_EQ(BaseView::CreateView<UpdateView>()->UIObj(), made);
  EXPECT_EQ(test::CountNamed(*GameDefine::UICanvas(), "Launcher"), 1);
}

TEST_F(UpdateViewTest, AClosedViewMakesAFreshObjectOnItsNextUse) {
  auto view = BaseView::CreateView<UpdateView>();
  GO first = view->UIObj();
  view->Close();
  // Close leaves the object alive but marked; the step below removes it.
  EXPECT_TRUE(first->DestroyPending());
  world.Step();
  EXPECT_EQ(first, nullptr);
  // The same view object is used again: asking for its object after the old one has gone makes a
  // new one.
  GO second = view->UIObj();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
}

TEST_F(UpdateViewTest, ProgressTextsAndReset) {
  auto view = BaseView::CreateView<UpdateView>();
  GO made = view->UIObj();
  Ref<engine::Slider> bar = Element(made, "SplashBar")->GetComponent<engine::Slider>();
  view->SetProgress(25);
  EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
  view->SetProgressText("12/40MB");
  view->SetStatusText("status");
  view->SetAnnouncementText("news");
  EXPECT_EQ(TextOf(made, "TxtProgress"), "12/40MB");
  EXPECT_EQ(TextOf(made, "TxtHint"), "status");
  EXPECT_EQ(TextOf(made, "TxtAnnouncement"), "news");

  view->Reset();
  EXPECT_FLOAT_EQ(bar->Value(), 0.0f);
  EXPECT_EQ(TextOf(made, "TxtProgress"), "");
  EXPECT_EQ(TextOf(made, "TxtHint"), "");
  // Reset empties the progress and status lines but leaves the announcement's text.
  EXPECT_EQ(TextOf(made, "TxtAnnouncement"), "news");
}

TEST_F(UpdateViewTest, AViewWithoutElementsSkipsThem) {
  // An empty object with the view's name is adopted in place of the template, so every lookup in
  // Init comes back empty.
  GO bare = SceneObject::Create("Launcher");
  bare->GetTransform().SetParent(&BaseView::ViewPanel()->GetTransform(), false);
  auto view = BaseView::CreateView<UpdateView>();
  view->Reset();
  view->SetProgress(50);
  view->SetProgressText("x");
  view->SetStatusText("x");
  view->SetAnnouncementText("x");
  EXPECT_EQ(view->UIObj(), bare);
  // The calls must not have created any of the elements they didn't find.
  EXPECT_EQ(bare->GetTransform().ChildCount(), 0);
}

TEST(UpdateViewLanguage, ElementsBarDirectionAndMirroringFollowTheLanguage) {
  // One row gives the device's language name, the short code it must map to, and the expected
  // state of the view for it.
  struct Case {
    const char* systemLanguage;
    const char* code;
    bool announcement, ageLimit, logo, logoChina;
    engine::SliderDirection direction;
    bool mirrored;
  };
  using D = engine::SliderDirection;
  const Case cases[] = {
      {"Chinese", "cn", true, true, false, true, D::LeftToRight, false},
      {"ChineseTraditional", "tc", true, true, false, true, D::LeftToRight, false},
      {"English", "en", false, false, true, false, D::LeftToRight, false},
      {"Iran", "fa", false, false, true, false, D::RightToLeft, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    testing::TestWorld world;
    test::UseSampleViews(world.World(), c.systemLanguage);
    // The expectations below rest on this mapping, so a wrong code stops the test here and not in
    // a later, less clear failure.
    ASSERT_EQ(GameDefine::SimpleLanguage(), c.code);
    // Mirroring starts the other way, so a rule that leaves it alone shows.
    AribicSetScaleX::SetEnabled(!c.mirrored);
    auto view = BaseView::CreateView<UpdateView>();
    GO made = view->UIObj();
    // Used after Init and after Reset, since both have to give the same visibility; the trace
    // tells which of the two failed.
    auto expectShown = [&](const char* moment) {
      SCOPED_TRACE(moment);
      EXPECT_EQ(Element(made, "TxtAnnouncement")->ActiveSelf(), c.announcement);
      EXPECT_EQ(Element(made, "BgAgeLimit")->ActiveSelf(), c.ageLimit);
      EXPECT_EQ(Element(made, "Logo")->ActiveSelf(), c.logo);
      EXPECT_EQ(Element(made, "LogoChina")->ActiveSelf(), c.logoChina);
    };
    expectShown("Init");
    EXPECT_EQ(Element(made, "SplashBar")->GetComponent<engine::Slider>()->Direction(), c.direction);
    EXPECT_EQ(AribicSetScaleX::ActiveAll(), c.mirrored);

    // Reset shows the language's elements again; mirroring is decided at Init only.
    for (const char* name : {"TxtAnnouncement", "BgAgeLimit", "Logo", "LogoChina"}) {
      // Every element is flipped to the wrong state, so Reset has to correct each of them in every
      // language.
      Element(made, name)->SetActive(!Element(made, name)->ActiveSelf());
    }
    // Set to the wrong value once more: Reset must leave it so, which the last check confirms.
    AribicSetScaleX::SetEnabled(!c.mirrored);
    view->Reset();
    expectShown("Reset");
    EXPECT_EQ(AribicSetScaleX::ActiveAll(), !c.mirrored);
  }
}

}  // namespace
}  // namespace Game
