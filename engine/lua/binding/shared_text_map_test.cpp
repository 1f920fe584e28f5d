#include "engine/lua/binding/shared_text_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/lua/binding/binder.h"
#include "testing/lua_test_state.h"

namespace engine::lua {
namespace {

using ::testing::HasSubstr;
using Entries = std::vector<std::pair<std::string, std::string>>;

Entries EntriesOf(const TextMap& map) { return Entries(map.begin(), map.end()); }

SharedTextMap MakeMap(const Entries& entries) {
  auto map = std::make_shared<TextMap>();
  for (const auto& [key, value] : entries) map->insert_or_assign(key, value);
  return map;
}

// "key=value;" for each entry, in order.
std::string Joined(const TextMap& map) {
  std::string text;
  for (const auto& [key, value] : map) text += key + "=" + value + ";";
  return text;
}

class SharedTextMapTest : public ::testing::LuaTest {
 protected:
  SharedTextMapTest() {
    Binder(L)
        .Function("Joined", [](SharedTextMap map) { return Joined(*map); })
        .Function("Stamp", [](SharedTextMap map) { map->insert_or_assign("stamped", "yes"); });
    SetGlobal("m", map);
  }

  void SetGlobal(const char* name, const SharedTextMap& value) {
    Push(L, value);
    lua_setglobal(L, name);
  }

  SharedTextMap map = MakeMap({{"z", "1"}, {"a", "2"}, {"m", "3"}});
};

TEST_F(SharedTextMapTest, BothSidesEditTheSameMap) {
  map->insert_or_assign("a", "from C++");
  EXPECT_EQ(Eval<std::string>("m.a"), "from C++");
  EXPECT_TRUE(Eval<bool>("m.missing == nil and m[1] == nil"));
  EXPECT_EQ(Run("m.a = 'from Lua'"), "");
  EXPECT_EQ(map->at("a"), "from Lua");
  lua_getglobal(L, "m");
  EXPECT_EQ(Check<SharedTextMap>(L, -1), map);
  lua_pop(L, 1);
}

TEST_F(SharedTextMapTest, ReplacingKeepsThePlaceRemovingKeepsTheOrderNewKeysAppend) {
  EXPECT_EQ(Run("m.a = 'A'; m.z = nil; m.new = 5; m.half = 1.5; m.z = 'back'"), "");
  EXPECT_EQ(EntriesOf(*map),
            (Entries{{"a", "A"}, {"m", "3"}, {"new", "5"}, {"half", "1.5"}, {"z", "back"}}));
  EXPECT_EQ(Run("m.absent = nil"), "");
  EXPECT_EQ(Eval<int>("#m"), 5);
}

TEST_F(SharedTextMapTest, PairsVisitsInOrderWhileTheLoopEditsEntries) {
  for (int i = 0; i < 20; ++i) map->insert_or_assign("k" + std::to_string(19 - i), "v");
  const std::string expected = Joined(*map);
  EXPECT_EQ(Eval<std::string>(R"(
      (function()
        local seen = ''
        for k, v in pairs(m) do seen = seen .. k .. '=' .. v .. ';'; m[k] = v .. '!' end
        return seen
      end)())"),
            expected);
  EXPECT_EQ(map->at("z"), "1!");
  EXPECT_EQ(map->at("k0"), "v!");
  EXPECT_EQ(Eval<int>(R"(
      (function()
        local visited = 0
        for k in pairs(m) do visited = visited + 1; m[k] = nil end
        return visited
      end)())"),
            23);
  EXPECT_TRUE(map->empty());
}

TEST_F(SharedTextMapTest, LengthTextAndEqualityFollowTheContainer) {
  SetGlobal("same", map);
  SetGlobal("other", MakeMap({{"z", "1"}, {"a", "2"}, {"m", "3"}}));
  const char* truths[] = {
      "#m == 3", "tostring(m) == 'TextMap (3 entries)'", "m == same", "m ~= other", "m ~= {}",
  };
  for (const char* truth : truths) EXPECT_TRUE(Eval<bool>(truth)) << truth;
}

TEST_F(SharedTextMapTest, ABoundFunctionTakesTheSharedMapOrACopiedTable) {
  EXPECT_EQ(Eval<std::string>("Shell.Joined(m)"), "z=1;a=2;m=3;");
  EXPECT_EQ(Eval<std::string>("Shell.Joined({n = 5})"), "n=5;");
  EXPECT_EQ(Eval<std::string>("Shell.Joined({})"), "");
  EXPECT_EQ(Run("Shell.Stamp(m) t = {} Shell.Stamp(t)"), "");
  EXPECT_EQ(map->at("stamped"), "yes");
  EXPECT_TRUE(Eval<bool>("t.stamped == nil"));
}

TEST_F(SharedTextMapTest, WrongTypesRaiseErrors) {
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"m.x = true", "string, number or nil expected, got boolean"},
      {"m.x = {}", "string, number or nil expected, got table"},
      {"m[1] = 'x'", "string expected, got number"},
      {"Shell.Joined({a = true})", "text map value of key 'a' is a boolean"},
      {"Shell.Joined({'x'})", "text map key is a number"},
      {"Shell.Joined(5)", "TextMap or table expected, got number"},
      {"Shell.Joined()", "TextMap or table expected, got no value"},
  };
  for (const Case& c : cases) EXPECT_THAT(Run(c.code), HasSubstr(c.error)) << c.code;
  EXPECT_EQ(EntriesOf(*map), (Entries{{"z", "1"}, {"a", "2"}, {"m", "3"}}));
  EXPECT_EQ(Run("ok = {a = 'x', n = 1}  bad = {a = false}"), "");
  for (const auto& [name, accepted] : {std::pair{"m", true}, {"ok", true}, {"bad", false}}) {
    lua_getglobal(L, name);
    EXPECT_EQ(Is<SharedTextMap>(L, -1), accepted) << name;
    lua_pop(L, 1);
  }
}

TEST_F(SharedTextMapTest, LuaHoldsTheMapUntilCollected) {
  std::weak_ptr<TextMap> held = map;
  map.reset();
  EXPECT_EQ(Eval<std::string>("m.a"), "2");
  EXPECT_EQ(Run("m = nil collectgarbage()"), "");
  EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace engine::lua
