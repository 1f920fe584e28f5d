/*
 * Checks which pairs of referrers count as equal, that equal ones hash alike, and what each kind
 * shows as its text.
 */
#include "shell/content/referrer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/scene_object.h"
#include "testing/test_world.h"

namespace {

using Common::Utils::Referrer;
using engine::SceneObject;

TEST(Referrer, TextsCompareByCharactersAndObjectsByIdentity) {
  // Declared first, so it outlives the objects and the referrers made from them.
  testing::TestWorld world;
  auto first = SceneObject::Create("Same");
  auto second = SceneObject::Create("Same");
  // Only its address is used, as an identity that belongs to no engine object.
  int token = 0;
  // Joined at run time so that its characters lie apart from the literal's; comparing pointers
  // would fail the first row.
  const std::string built = std::string("No") + "Refer";

  struct Case {
    const char* name;
    Referrer left;
    Referrer right;
    bool equal;
  };
  const Case cases[] = {
      {"texts with the same characters", Referrer(built), "NoRefer", true},
      {"different texts", "A", "B", false},
      {"one object twice", Referrer::Of(*first), Referrer::Of(*first), true},
      {"two objects of one name", Referrer::Of(*first), Referrer::Of(*second), false},
      {"a text and an object showing it", "Same", Referrer::Of(*first), false},
      {"identities by address, not display", Referrer::Identity(&token, "x"),
       Referrer::Identity(&token, "y"), true},
      {"values by key", Referrer::Value("number:1", "1"), Referrer::Value("number:1", "1.0"), true},
      {"values of different keys", Referrer::Value("number:1", "1"),
       Referrer::Value("number:2", "2"), false},
      {"a value and a text of its key", Referrer::Value("1", "1"), "1", false},
      {"no referrer and the empty text", Referrer(), "", false},
      {"no referrer and a null text", Referrer(), static_cast<const char*>(nullptr), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.left == c.right, c.equal);
    // Unequal referrers may share a hash, so hashes are compared for equal pairs only.
    if (c.equal) {
      EXPECT_EQ(std::hash<Referrer>()(c.left), std::hash<Referrer>()(c.right));
    }
  }
}

TEST(Referrer, ShowsItsTextTheObjectsNameOrNull) {
  testing::TestWorld world;
  auto launcher = SceneObject::Create("Launcher");
  int token = 0;
  EXPECT_EQ(Referrer("NoRefer").ToString(), "NoRefer");
  EXPECT_EQ(Referrer::Of(*launcher).ToString(), "Launcher");
  EXPECT_EQ(Referrer::Identity(&token, "table: 0x1").ToString(), "table: 0x1");
  EXPECT_EQ(Referrer().ToString(), "null");
  EXPECT_TRUE(Referrer().IsEmpty());
  // An empty text is still a text and can key the maps, unlike a null pointer, which gives the
  // empty referrer.
  EXPECT_FALSE(Referrer("").IsEmpty());
}

}  // namespace
