#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(SameText, ComparesTheCharactersUnlessBothViewsCoverTheSameOnes) {
  const std::string owner = "Assets/Scripts/Main.txt";
  const std::string copy = owner;
  const std::string_view whole(owner);
  struct Case {
    const char* name;
    std::string_view left;
    std::string_view right;
    bool same;
  };
  const Case cases[] = {
      {"the same view", whole, whole, true},
      {"a copy of the text", whole, copy, true},
      {"another text of the same length", whole, "Assets/Scripts/Mine.txt", false},
      {"a shorter view of the same characters", whole, whole.substr(0, 10), false},
      {"a longer view from the same start", whole.substr(0, 10), whole, false},
      {"two empty views", std::string_view(), std::string_view(""), true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(engine::SameText(test.left, test.right), test.same);
    EXPECT_EQ(engine::SameText(test.right, test.left), test.same);
  }
}

}  // namespace
