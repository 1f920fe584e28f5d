#include "engine/lua/binding/lua_function.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/lua/binding/binder.h"
#include "engine/lua/binding/protected_call.h"
#include "testing/lua_test_state.h"

namespace engine::lua {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class LuaFunctionTest : public ::testing::LuaTest {
 protected:
  // The std::function for the value of a Lua expression.
  template <class F>
  std::function<F> FunctionOf(const std::string& expression) {
    EXPECT_EQ(Run("held = " + expression), "");
    lua_getglobal(L, "held");
    auto function = Check<std::function<F>>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(Run("held = nil"), "");
    return function;
  }

  // Whether the Lua function registered in `weak` is still alive after a full collection.
  bool StillReferenced() {
    lua_gc(L, LUA_GCCOLLECT);
    return Eval<bool>("next(weak) ~= nil");
  }
};

TEST_F(LuaFunctionTest, CalledFromCppWithConversions) {
  auto repeat = FunctionOf<std::string(const std::string&, int)>(
      "function(text, times) return text:rep(times) end");
  EXPECT_EQ(repeat("ab", 3), "ababab");
  auto sum = FunctionOf<int(std::vector<int>)>(
      "function(t) local s = 0 for _, v in ipairs(t) do s = s + v end return s end");
  EXPECT_EQ(sum({1, 2, 3}), 6);
}

TEST_F(LuaFunctionTest, LuaErrorSurfacesAsLuaErrorWithTraceback) {
  auto failing = FunctionOf<void()>(
      "function() local function inner() error('broken') end "
      "inner() end");
  try {
    failing();
    FAIL() << "no error";
  } catch (const LuaError& error) {
    EXPECT_THAT(error.what(), HasSubstr("broken"));
    EXPECT_THAT(error.Traceback(), StartsWith("stack traceback:"));
    EXPECT_THAT(error.Traceback(), HasSubstr("inner"));
  }
}

TEST_F(LuaFunctionTest, ResultThatDoesNotConvertIsALuaError) {
  auto wrong = FunctionOf<int()>("function() return 'text' end");
  EXPECT_THROW(wrong(), LuaError);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaFunctionTest, ReferenceIsReleasedWithTheLastCopy) {
  ASSERT_EQ(Run("weak = setmetatable({}, {__mode = 'k'})\n"
                "local f = function() return 1 end\n"
                "weak[f] = true\n"
                "held = f"),
            "");
  lua_getglobal(L, "held");
  auto first = std::make_optional(Check<std::function<int()>>(L, -1));
  lua_pop(L, 1);
  ASSERT_EQ(Run("held = nil"), "");
  auto copy = *first;
  first.reset();
  EXPECT_TRUE(StillReferenced());
  EXPECT_EQ(copy(), 1);
  copy = nullptr;
  EXPECT_FALSE(StillReferenced());
}

TEST_F(LuaFunctionTest, InertOnceTheStateHasClosed) {
  int calls = 0;
  Binder(L).Function("Count", [&] { ++calls; });
  auto function = FunctionOf<int()>("function() Shell.Count() return 7 end");
  EXPECT_EQ(function(), 7);
  lua_close(L);
  L = nullptr;
  EXPECT_EQ(function(), 0);
  EXPECT_EQ(calls, 1);
  function = nullptr;  // drops nothing: the state is gone
}

TEST_F(LuaFunctionTest, OwnerTokenEndsTheFunctionBeforeClose) {
  auto token = std::make_shared<int>(0);
  Binder::SetStateLifetime(L, token);
  auto function = FunctionOf<int()>("function() return 7 end");
  EXPECT_EQ(function(), 7);
  token.reset();
  EXPECT_EQ(function(), 0);
}

TEST_F(LuaFunctionTest, CallLuaReportsMessageAndTraceback) {
  ASSERT_EQ(Run("function fails(x) error('bad ' .. x) end"), "");
  lua_getglobal(L, "fails");
  lua_pushstring(L, "input");
  Status called = CallLua(L, 1, 0);
  ASSERT_FALSE(called);
  EXPECT_THAT(called.error().message, HasSubstr("bad input\nstack traceback:"));
  EXPECT_EQ(lua_gettop(L), 0);

  lua_getglobal(L, "fails");
  EXPECT_THROW(Call(L, -1, "again"), LuaError);
  lua_pop(L, 1);
}

}  // namespace
}  // namespace engine::lua
