// What scripts reach of the foundation and the resource manager, through the real binding.
#include "shell/luahost/bind_luahost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/exception_manager.h"
#include "shell/foundation/time_helper.h"
#include "testing/files.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;

// Gives the scripts two shortcuts, U for Shell.Common.Utils and RM for the resource manager, both
// globals so that later Run and Eval calls see them.
class LuaHostBindings : public ::testing::LuaTest {
 protected:
  LuaHostBindings() {
    Bind(&AddLuaHostBindings);
    EXPECT_EQ(Run("U = Shell.Common.Utils RM = U.ResManager.Instance"), "");
  }

  testing::TestWorld world;
};

// Names() returns the entries in the order they were added, so comparing iterators into it
// compares registration order.
TEST_F(LuaHostBindings, TheHostLayerIsBoundAfterTheLayersItStandsOn) {
  const std::vector<std::string> names = world->Service<engine::lua::LuaBindings>().Names();
  auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
  EXPECT_EQ(names.front(), "Engine.Math");
  EXPECT_LT(at("Engine.TextMap"), at("Engine.Content"));
  EXPECT_LT(at("Engine.Content"), at("Engine.Web"));
  EXPECT_LT(at("Engine.Web"), at("Common.Utils.FileHelper"));
  EXPECT_LT(at("Engine.UI"), at("Common.Utils.FileHelper"));
  EXPECT_EQ(names.back(), "Common.Utils.LuaManager");
}

// Each case loads `a` under one referrer and `b` under another, then unloads `unload`: the loads
// of an equal referrer go, the others stay.
TEST_F(LuaHostBindings, ReferrersFromLuaCompareByValueTextOrIdentity) {
  // a, b and unload are Lua expressions pasted into the script, not values; the two flags say
  // which handles must be invalid afterwards.
  struct Case {
    const char* a;
    const char* b;
    const char* unload;
    bool aReleased;
    bool bReleased;
  };
  // Numbers compare by value, so 1 and 1.0 are one referrer, but the number 1 and the text '1' are
  // two. Strings compare by their whole content: an embedded NUL counts, and 'vi' .. 'ew' equals
  // 'view'. Tables compare by identity, and the manager is the same referrer by either route.
  const Case cases[] = {
      {"1", "2", "1", true, false},
      {"1", "1.0", "1", true, true},
      {"2.5", "2", "2.5", true, false},
      {"true", "false", "true", true, false},
      {"1", "'1'", "1", true, false},
      {"true", "'True'", "true", true, false},
      {"'a\\0b'", "'a'", "'a\\0b'", true, false},
      {"'view'", "'view'", "'vi' .. 'ew'", true, true},
      {"T1", "T2", "T1", true, false},
      {"RM", "U.ResManager.Instance", "RM", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    // T1 and T2 are created afresh for each case, and '\\0' reaches Lua as an escape, so Lua
    // itself makes the NUL byte.
    ASSERT_EQ(
        Run(std::string("T1, T2 = {}, {}\n") + "a = RM:ALoadAsync('Assets/A.txt', " + c.a + ")\n" +
            "b = RM:ALoadAsync('Assets/B.txt', " + c.b + ")\n" + "RM:AUnload(" + c.unload + ")"),
        "");
    EXPECT_EQ(!Eval<bool>("a:IsValid()"), c.aReleased);
    EXPECT_EQ(!Eval<bool>("b:IsValid()"), c.bReleased);
    // Drops whatever the case left loaded, so the next one starts with no loads.
    ASSERT_EQ(Run("RM:AUnloadAll()"), "");
  }
}

// The Lua variable outlives the object it refers to. IsNull is then true, yet unloading by it must
// still find the load made while the object was alive.
TEST_F(LuaHostBindings, ADestroyedObjectStaysTheReferrerOfItsLoads) {
  auto view = engine::SceneObject::Create("View");
  engine::lua::Push(L, view);
  lua_setglobal(L, "view");
  ASSERT_EQ(Run("loaded = RM:ALoadAsync('Assets/A.txt', view)"), "");
  world->DestroyImmediate(*view);
  // Lets a frame pass, so the unload does not happen in the same frame as the destruction.
  world.Step();
  ASSERT_EQ(Run("assert(Shell.Engine.IsNull(view)) RM:AUnload(view)"), "");
  EXPECT_FALSE(Eval<bool>("loaded:IsValid()"));
}

// held has weak keys and so does not keep the view alive. Once the do block ends, the load's
// referrer is what holds the table; unloading it must let the table be collected.
TEST_F(LuaHostBindings, ATableReferrerIsHeldUntilItsLoadsAreUnloaded) {
  ASSERT_EQ(Run(R"(
    held = setmetatable({}, {__mode = 'k'})
    do
      local view = {}
      held[view] = true
      loaded = RM:ALoadAsync('Assets/A.txt', view)
    end
    collectgarbage() collectgarbage()
    for view in pairs(held) do
      RM:ALoadAsync('Assets/B.txt', {})  -- a new table never stands for the old one
      RM:AUnload({})
      assert(loaded:IsValid())
      RM:AUnload(view)
    end
    collectgarbage() collectgarbage()
  )"),
            "");
  // This also guards the loop in the script: had the table been collected early, the body would
  // not have run and loaded would still be valid.
  EXPECT_FALSE(Eval<bool>("loaded:IsValid()"));
  EXPECT_FALSE(Eval<bool>("next(held) ~= nil"));
}

// One handle is recorded under two referrers. Unloading 'first' makes h invalid, while the
// manager's entry for 'second' stays in its dictionary.
TEST_F(LuaHostBindings, AHandleCanBeRecordedUnderAReferrerFromLua) {
  ASSERT_EQ(Run("h = RM:ALoadAsync('Assets/A.txt', 'first')\n"
                "RM:CreateReference(h, 'second')\n"
                "RM:AUnload('first')"),
            "");
  EXPECT_FALSE(Eval<bool>("h:IsValid()"));
  EXPECT_EQ(ResManager::Instance().m_dictObjectAssets.count(Referrer("second")), 1u);
}

// The four bytes include a NUL and 255, which would be lost or changed if they were treated as C
// text or re-encoded.
TEST_F(LuaHostBindings, BytesCrossAsStrings) {
  const fs::path file = world.Root() / "bytes.bin";
  lua_pushlstring(L, file.c_str(), file.string().size());
  lua_setglobal(L, "file");
  ASSERT_EQ(Run(R"(
    F = U.FileHelper
    assert(F.SafeWriteAllBytes(file, '\0\1\2\255'))
    bytes = F.SafeReadAllBytes(file)
  )"),
            "");
  EXPECT_EQ(Eval<std::string>("type(bytes)"), "string");
  // The explicit length 4 is needed: built from the literal alone, the expected string would be
  // empty, as its first byte is NUL.
  EXPECT_EQ(Eval<std::string>("bytes"), std::string("\0\1\2\xff", 4));
  EXPECT_EQ(testing::ReadText(file), std::string("\0\1\2\xff", 4));
}

// Cut at the NUL, the path would name the existing file "keep" and delete it. Passed whole, it
// matches no file, so the call returns false and the content stays.
TEST_F(LuaHostBindings, APathKeepsItsNulOnTheWayToTheFileHelper) {
  const fs::path folder = world.Root() / "files";
  testing::WriteText(folder / "keep", "kept");
  lua_pushlstring(L, folder.c_str(), folder.string().size());
  lua_setglobal(L, "d");
  EXPECT_FALSE(Eval<bool>("U.FileHelper.SafeDeleteFile(d .. '/keep\\0.tmp')"));
  EXPECT_EQ(testing::ReadText(folder / "keep"), "kept");
}

TEST_F(LuaHostBindings, TimeHelperIsPublicForLua) {
  // 2024-03-05 06:07:08.009 UTC.
  const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(1709618828009));
  // The clock stands still, so values computed one after another in C++ and in Lua can be compared
  // exactly.
  world->GetTime().SetWallClock([now] { return now; });
  const DateTime later = TimeHelper::GetTimeWithTimeSpan(90, TimeHelper::TimeType::Minute);
  ASSERT_EQ(Run("T = U.TimeHelper later = T.GetTimeWithTimeSpan(90, T.TimeType.Minute)"), "");
  EXPECT_EQ(Eval<double>("T.GetCurrentTimeStampMillisecond()"), 1709618828009.0);
  EXPECT_EQ(Eval<double>("T.GetCurrentTimeStampSecond()"), 1709618828.0);
  // 19787 whole days are 1709596800 seconds; the remaining 22028 are 06:07:08.
  EXPECT_EQ(Eval<double>("T.GetCurrentTimeStampDay()"), 19787.0);
  EXPECT_EQ(Eval<double>("T.GetCurrentTimeStamp()"), TimeHelper::GetCurrentTimeStamp());
  EXPECT_EQ(Eval<double>("T.GetCurrentTimeStamp(T.TimeType.Hour)"),
            TimeHelper::GetCurrentTimeStamp(TimeHelper::TimeType::Hour));
  EXPECT_EQ(Eval<std::string>("T.GetCurrentDateWithYMDHMS()"),
            TimeHelper::GetCurrentDateWithYMDHMS());
  EXPECT_EQ(Eval<std::string>("T.GetSysTimeZone()"), TimeHelper::GetSysTimeZone());
  EXPECT_EQ(Eval<int>("T.GetSysGMTTimeZone()"), TimeHelper::GetSysGMTTimeZone());
  // Compared with the C++ result and not with a fixed hour, so the machine's time zone does not
  // matter.
  EXPECT_EQ(Eval<int>("later.Hour * 60 + later.Minute"), later.Hour() * 60 + later.Minute());
  EXPECT_TRUE(Eval<bool>("T.dtOriginTime.Year == 1970 and T.dtOriginTime.Month == 1"));
  // The function really runs, and its cost is 0 under the fixed clock.
  EXPECT_TRUE(Eval<bool>("T.FuncCostTime(function() ran = true end) == 0 and ran"));
}

TEST_F(LuaHostBindings, LuaSetsTheExceptionCallbackAndItEndsWithItsState) {
  ASSERT_EQ(Run(R"(
    lines = {}
    local manager = U.ExceptionManager.Instance
    U.ExceptionManager.SetExceptionCallback(function(message, stack)
      lines[#lines + 1] = message
    end)
  )"),
            "");
  engine::LogError("first");
  engine::LogWarning("ignored");
  // The error reached the Lua callback and the warning did not.
  EXPECT_EQ(Eval<std::string>("table.concat(lines, ',')"), "first");
  // Closing the state by hand leaves L dangling, so it is cleared at once.
  lua_close(L);
  L = nullptr;
  // The callback belonged to the closed state. This log must neither call into it nor produce an
  // exception message.
  engine::LogError("after the state closed");
  EXPECT_TRUE(world.Messages(engine::LogType::Exception).empty());
}

}  // namespace
}  // namespace Common::Utils
