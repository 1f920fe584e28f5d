// The scene helpers' right-to-left alignment of localised labels, through the launcher's hook.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/launcher_components.h"
#include "shell/launcher/text_localization.h"
#include "testing/test_world.h"

namespace UIKit {
namespace {

using Common::Utils::SceneHelper;
using H = engine::HorizontalAlignmentOptions;

// A row holds the label's own right-to-left setting, the alignment it starts with and the one the
// helper must leave.
struct AlignmentCase {
  ArabicAlignmentOptions own;
  H before;
  H after;
};

// With None set, Left becomes Right and Center stays; with Left set, a label that starts at Right
// ends at Left.
TEST(SceneHelperAlignment, TheLabelsOwnAlignmentWinsElseLeftAndRightSwap) {
  testing::TestWorld world;
  // The hook has to be connected before the first helper call, since it is what this test goes
  // through.
  ConnectSceneHelper(world.World());
  const AlignmentCase cases[] = {
      {ArabicAlignmentOptions::Right, H::Center, H::Right},
      {ArabicAlignmentOptions::Left, H::Right, H::Left},
      {ArabicAlignmentOptions::None, H::Left, H::Right},
      {ArabicAlignmentOptions::None, H::Right, H::Left},
      {ArabicAlignmentOptions::None, H::Center, H::Center},
  };
  for (const auto& c : cases) {
    auto label = engine::SceneObject::Create("Title")->AddComponent<TextLocalization>();
    label->SetArabicAlignment(c.own);
    label->SetHorizontalAlignment(c.before);
    SceneHelper::UpdateArabicHorizontalAlignment(*label);
    EXPECT_EQ(label->HorizontalAlignment(), c.after) << static_cast<int>(c.before);
  }
  // A plain label has no right-to-left setting of its own, so the swap applies to it as it does
  // for None.
  auto plain = engine::SceneObject::Create("Plain")->AddComponent<engine::RichTextLabel>();
  plain->SetHorizontalAlignment(H::Left);
  SceneHelper::UpdateArabicHorizontalAlignment(*plain);
  EXPECT_EQ(plain->HorizontalAlignment(), H::Right);
}

}  // namespace
}  // namespace UIKit
