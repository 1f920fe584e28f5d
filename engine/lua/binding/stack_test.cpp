#include "engine/lua/binding/stack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lua/binding/binder.h"
#include "testing/lua_test_state.h"

namespace engine::lua {
namespace {

using ::testing::HasSubstr;

class StackTest : public ::testing::LuaTest {
 protected:
  StackTest() {
    Binder(L)
        .Function("I8", [](std::int8_t v) { return v; })
        .Function("U8", [](std::uint8_t v) { return v; })
        .Function("I32", [](std::int32_t v) { return v; })
        .Function("U32", [](std::uint32_t v) { return v; })
        .Function("I64", [](std::int64_t v) { return v; })
        .Function("Sum",
                  [](const std::vector<int>& values) {
                    int sum = 0;
                    for (int v : values) sum += v;
                    return sum;
                  })
        .Function("Words",
                  [] {
                    return std::vector<std::string>{"a", "b", "c"};
                  })
        .Function("Length", [](std::string_view s) { return s.size(); })
        .Function("Echo", [](const char* s) { return std::string(s) + "!"; })
        .Function("Maybe", [](bool some) { return some ? std::optional<int>(5) : std::nullopt; });
  }
};

TEST_F(StackTest, IntegersAreRangeChecked) {
  struct Case {
    const char* call;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"Shell.I8(127)", ""},
      {"Shell.I8(-128)", ""},
      {"Shell.I8(128)", "integer 128 out of range"},
      {"Shell.I8(-129)", "integer -129 out of range"},
      {"Shell.U8(255)", ""},
      {"Shell.U8(-1)", "integer -1 out of range"},
      {"Shell.I32(2147483648)", "integer 2147483648 out of range"},
      {"Shell.U32(4294967295)", ""},
      {"Shell.U32(4294967296)", "out of range"},
      {"Shell.I64(math.maxinteger)", ""},
      {"Shell.I32(3.0)", ""},
      {"Shell.I32(3.5)", "number has no integer representation"},
      {"Shell.I32('3')", "number expected, got string"},
      {"Shell.I32()", "number expected, got no value"},
  };
  for (const Case& c : cases) {
    std::string error = Run(c.call);
    if (*c.error) {
      EXPECT_THAT(error, HasSubstr(c.error)) << c.call;
      EXPECT_THAT(error, HasSubstr("bad argument #1")) << c.call;
    } else {
      EXPECT_EQ(error, "") << c.call;
    }
  }
  EXPECT_TRUE(Eval<bool>("math.type(Shell.I32(3.0)) == 'integer'"));
}

TEST_F(StackTest, VectorsAreCopiedTables) {
  EXPECT_EQ(Eval<int>("Shell.Sum({1, 2, 3})"), 6);
  EXPECT_EQ(Eval<int>("Shell.Sum({})"), 0);
  EXPECT_EQ(Eval<std::string>("table.concat(Shell.Words(), ',')"), "a,b,c");
  EXPECT_THAT(Run("Shell.Sum({1, 'x'})"), HasSubstr("element 2 has the wrong type (string)"));
  lua_createtable(L, 0, 0);
  EXPECT_TRUE(Is<std::vector<int>>(L, -1));
  lua_pop(L, 1);
}

TEST_F(StackTest, StringsAndOptionals) {
  EXPECT_EQ(Eval<int>("Shell.Length('a\\0b')"), 3);
  EXPECT_EQ(Eval<std::string>("Shell.Echo('hi')"), "hi!");
  EXPECT_EQ(Eval<int>("Shell.Maybe(true)"), 5);
  EXPECT_TRUE(Eval<bool>("Shell.Maybe(false) == nil"));
  // Embedded zeros survive both ways.
  Push(L, std::string("x\0y", 3));
  EXPECT_EQ(Check<std::string>(L, -1), std::string("x\0y", 3));
  lua_pop(L, 1);
}

TEST_F(StackTest, UnsignedAboveTheLuaRangePushesAsFloat) {
  Push(L, std::uint64_t{1} << 63);
  EXPECT_FALSE(lua_isinteger(L, -1));
  EXPECT_EQ(lua_tonumber(L, -1), 9223372036854775808.0);
  lua_pop(L, 1);
}

}  // namespace
}  // namespace engine::lua
