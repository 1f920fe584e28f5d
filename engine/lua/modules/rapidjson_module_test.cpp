#include "engine/lua/modules/rapidjson_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

class RapidJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, engine::lua::OpenRapidJson);
    lua_setfield(L_, -2, "rapidjson");
    lua_pop(L_, 1);
    Run(R"(
      rapidjson = require('rapidjson')
      function describe(v)
        if math.type(v) == 'float' then return 'float ' .. string.format('%.17g', v) end
        if v == rapidjson.null then return 'null' end
        return (math.type(v) or type(v)) .. ' ' .. tostring(v)
      end
      function nest(depth)
        local t = {}
        for _ = 2, depth do t = {t} end
        return t
      end)");
  }
  void TearDown() override { lua_close(L_); }

  // Runs a chunk and returns its results through tostring, joined by ", ".
  std::string Run(const std::string& code) {
    const int base = lua_gettop(L_);
    if (luaL_dostring(L_, code.c_str()) != LUA_OK) {
      ADD_FAILURE() << lua_tostring(L_, -1);
      lua_settop(L_, base);
      return "<error>";
    }
    std::string results;
    for (int i = base + 1; i <= lua_gettop(L_); ++i) {
      std::size_t length = 0;
      const char* text = luaL_tolstring(L_, i, &length);
      results += (i > base + 1 ? ", " : "") + std::string(text, length);
      lua_pop(L_, 1);
    }
    lua_settop(L_, base);
    return results;
  }
  std::string Eval(const std::string& expression) { return Run("return " + expression); }

  // Sets a global string, which may hold any bytes.
  void SetGlobal(const char* name, std::string_view value) {
    lua_pushlstring(L_, value.data(), value.size());
    lua_setglobal(L_, name);
  }

  lua_State* L_ = nullptr;
};

struct Case {
  std::string_view input;
  const char* expected;
};

TEST_F(RapidJsonTest, EncodesValues) {
  const Case cases[] = {
      {"nil", "null"},
      {"true", "true"},
      {"rapidjson.null", "null"},
      {"42", "42"},
      {"math.mininteger", "-9223372036854775808"},
      {"math.maxinteger", "9223372036854775807"},
      {"1.0", "1.0"},
      {"0.1", "0.1"},
      {"-0.0", "-0.0"},
      {"1e300", "1e300"},
      {"2^53", "9007199254740992.0"},
      {R"('q"b\\s/\n\t\r\b\f\1\31\0\127é😀')", R"("q\"b\\s/\n\t\r\b\f\u0001\u001F\u0000)"
                                              "\x7f"
                                              R"(é😀")"},
      {"{}", "{}"},
      {"rapidjson.object()", "{}"},
      {"rapidjson.array()", "[]"},
      {"setmetatable({}, {__jsontype = 'array'})", "[]"},
      {"{1, 'two', false, rapidjson.null}", R"([1,"two",false,null])"},
      {"{{}, {{}}, {a = {}}}", R"([{},[{}],{"a":{}}])"},
      // Not a sequence 1..n: an object whose integer keys are written in decimal.
      {"{1, 2, x = 3}", R"({"1":1,"2":2,"x":3})"},
      {"{[1] = 'a', [3] = 'c'}", R"({"1":"a","3":"c"})"},
      {"{[0] = 'z', [-1] = 'm'}", R"({"-1":"m","0":"z"})"},
      {"{[1.5] = 1, [true] = 2, [{}] = 3, k = 4}", R"({"k":4})"},
      {"rapidjson.object({'a', 'b'})", R"({"1":"a","2":"b"})"},
      {"rapidjson.array({1, 2, x = 3})", "[1,2]"},
      // Tables are read raw.
      {"setmetatable({a = 1}, {__pairs = error, __index = error, __len = error})", R"({"a":1})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval("rapidjson.encode(" + std::string(c.input) + ")"), c.expected) << c.input;
  }
}

TEST_F(RapidJsonTest, PrettyAndSortedOutput) {
  Run("value = {b = {1, 2.5}, a = {}, c = {x = rapidjson.array(), B = 'y'}}");
  EXPECT_EQ(Eval("rapidjson.encode(value, {pretty = true, sort_keys = true})"),
            "{\n"
            "    \"a\": {},\n"
            "    \"b\": [\n"
            "        1,\n"
            "        2.5\n"
            "    ],\n"
            "    \"c\": {\n"
            "        \"B\": \"y\",\n"
            "        \"x\": []\n"
            "    }\n"
            "}");
  EXPECT_EQ(Eval("rapidjson.encode({b = 1, a = 2, ab = 3, B = 4, [''] = 5}, {sort_keys = true})"),
            R"({"":5,"B":4,"a":2,"ab":3,"b":1})");
}

TEST_F(RapidJsonTest, DecodesScalarsWithTheirNumberTypes) {
  const Case cases[] = {
      {"0", "integer 0"},
      {"-0", "integer 0"},
      {"-0.0", "float -0"},
      {"1.0", "float 1"},
      {"1E2", "float 100"},
      {"0.1", "float 0.10000000000000001"},
      {"1e300", "float 1.0000000000000001e+300"},
      {"1e-400", "float 0"},
      {"-1e-324", "float -0"},
      {"5e-324", "float 4.9406564584124654e-324"},
      {"9007199254740993", "integer 9007199254740993"},
      {"9223372036854775807", "integer 9223372036854775807"},
      {"-9223372036854775808", "integer -9223372036854775808"},
      {"9223372036854775808", "float 9.2233720368547758e+18"},
      {"-9223372036854775809", "float -9.2233720368547758e+18"},
      {"null", "null"},
      {" true ", "boolean true"},
      {R"("\u00e9\ud83d\ude00\/")", "string é😀/"},
  };
  for (const Case& c : cases) {
    SetGlobal("text", c.input);
    EXPECT_EQ(Eval("describe(rapidjson.decode(text))"), c.expected) << c.input;
  }
}

TEST_F(RapidJsonTest, RoundTripKeepsValuesAndNumberTypes) {
  EXPECT_EQ(Run(R"(
    local function same(a, b)
      if type(a) ~= type(b) or math.type(a) ~= math.type(b) then return false end
      if math.type(a) == 'float' then return string.pack('<d', a) == string.pack('<d', b) end
      if type(a) ~= 'table' then return a == b end
      for k, v in pairs(a) do if not same(v, b[k]) then return false end end
      for k in pairs(b) do if a[k] == nil then return false end end
      return true
    end
    local value = {
      ints = {0, -1, math.maxinteger, math.mininteger, (1 << 53) + 1},
      floats = {0.1, -0.0, 1e300, 5e-324, 1.7976931348623157e308, 1 / 3, 2.0 ^ 63},
      text = 'quote " slash \\ nul \0 control \1\31 utf8 é😀',
      nested = {{{}}, rapidjson.array(), {deep = {deeper = {true, false, rapidjson.null}}}},
      random = {},
    }
    -- Doubles from random bit patterns exercise the shortest round-trip formatting.
    math.randomseed(7)
    while #value.random < 2000 do
      local bits = math.random(math.mininteger, math.maxinteger)
      local x = string.unpack('<d', string.pack('<i8', bits))
      if x == x and math.abs(x) ~= math.huge then value.random[#value.random + 1] = x end
    end
    for _, options in ipairs({{}, {pretty = true}}) do
      local back = assert(rapidjson.decode(assert(rapidjson.encode(value, options))))
      assert(same(value, back), 'decoded value differs')
    end
    return 'ok')"),
            "ok");
}

TEST_F(RapidJsonTest, NullAndContainerShapesSurviveARoundTrip) {
  const Case cases[] = {
      {"[null]", "[null]"},
      {R"({"a":null})", R"({"a":null})"},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[[],{},[{}]]", "[[],{},[{}]]"},
      {R"({"1":"a","2":"b"})", R"({"1":"a","2":"b"})"},
  };
  for (const Case& c : cases) {
    SetGlobal("text", c.input);
    EXPECT_EQ(Eval("rapidjson.encode(rapidjson.decode(text), {sort_keys = true})"), c.expected)
        << c.input;
  }
  EXPECT_EQ(Eval("rapidjson.decode('[null]')[1] == rapidjson.null"), "true");
}

TEST_F(RapidJsonTest, MarkingReturnsTheTableAndKeepsItsOwnMetatable) {
  EXPECT_EQ(Run(R"(
    local a, b = rapidjson.decode('[1]'), rapidjson.decode('[2]')
    rapidjson.object(a)
    local mt = {__index = function() return 'x' end}
    local t = setmetatable({}, mt)
    return rawequal(rapidjson.array(t), t), getmetatable(t) == mt, t.anything,
        rapidjson.encode(t), rapidjson.encode(a), rapidjson.encode(b))"),
            R"(true, true, x, [], {"1":1}, [2])");
  EXPECT_EQ(Eval("pcall(rapidjson.object, 'x')"),
            "false, bad argument #1 to 'rapidjson.object' "
            "(table expected, got string)");
}

TEST_F(RapidJsonTest, MalformedInputGivesNilAndAMessage) {
  const Case cases[] = {
      {"", "nil, offset 0: The document is empty."},
      {"[1,", "nil, offset 3: Invalid value."},
      {"[1,]", "nil, offset 3: Invalid value."},
      {R"({"a" 1})", "nil, offset 5: Missing a colon after a name of object member."},
      {"[1, 1.8e308]", "nil, offset 4: Number too big to be stored in double."},
      {"[1] [2]", "nil, offset 4: The document root must not be followed by other values."},
      {std::string_view("[1]\0x", 5),
       "nil, offset 3: The document root must not be followed by other values."},
  };
  for (const Case& c : cases) {
    SetGlobal("text", c.input);
    EXPECT_EQ(Eval("rapidjson.decode(text)"), c.expected) << c.input;
  }
  const char* rejected[] = {"nul",      "01",      "1.",          "-",      "NaN",
                            "1e400",    R"("\x")", R"("\ud800")", "\"open", "\"tab\tinside\"",
                            "'single'", "{1:2}",   "// note\n1"};
  for (const char* input : rejected) {
    SetGlobal("text", input);
    EXPECT_EQ(Eval("select('#', rapidjson.decode(text)), (rapidjson.decode(text))"), "2, nil")
        << input;
  }
  EXPECT_EQ(Eval("(pcall(rapidjson.decode, {}))"), "false");
}

TEST_F(RapidJsonTest, NestingIsLimitedBothWays) {
  EXPECT_EQ(Eval("rapidjson.encode(rapidjson.decode(string.rep('[', 1000) .. string.rep(']', "
                 "1000))) == string.rep('[', 1000) .. string.rep(']', 1000)"),
            "true");
  EXPECT_EQ(Eval("rapidjson.decode(string.rep('[', 1001) .. string.rep(']', 1001))"),
            "nil, offset 1000: nesting deeper than 1000 levels");
  EXPECT_EQ(Eval("rapidjson.decode(string.rep('{\"a\":', 1001))"),
            "nil, offset 5000: nesting deeper than 1000 levels");
  EXPECT_EQ(Eval("rapidjson.decode(string.rep('[', 1000000))"),
            "nil, offset 1000: nesting deeper than 1000 levels");
  EXPECT_EQ(Eval("#rapidjson.encode(nest(1000))"), "2000");
  EXPECT_EQ(Eval("rapidjson.encode(nest(1001))"),
            "nil, nesting deeper than 1000 levels (or a reference cycle)");
}

TEST_F(RapidJsonTest, UnencodableValuesGiveNilAndAMessage) {
  const Case cases[] = {
      {"print", "nil, cannot encode a function"},
      {"{f = print}", "nil, cannot encode a function"},
      {"coroutine.create(print)", "nil, cannot encode a thread"},
      {"{io.stdout}", "nil, cannot encode a userdata"},
      {"0/0", "nil, cannot encode NaN or infinity"},
      {"{-math.huge}", "nil, cannot encode NaN or infinity"},
      {"{[1] = 'a', ['1'] = 'b'}", "nil, duplicate key \"1\""},
      {"(function() local t = {} t.self = t return t end)()",
       "nil, nesting deeper than 1000 levels (or a reference cycle)"},
      {"(function() local t = {} t[1] = {t} return t end)()",
       "nil, nesting deeper than 1000 levels (or a reference cycle)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval("rapidjson.encode(" + std::string(c.input) + ")"), c.expected) << c.input;
  }
  EXPECT_EQ(Eval("pcall(rapidjson.encode, {}, 'pretty')"),
            "false, bad argument #2 to 'rapidjson.encode' (table expected, got string)");
}

class RapidJsonFileTest : public RapidJsonTest {
 protected:
  void SetUp() override {
    RapidJsonTest::SetUp();
    // One file per test: CTest runs the tests of this file in parallel processes.
    path_ = ::testing::TempDir() + "rapidjson_module_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(::getpid()) + ".json";
    std::remove(path_.c_str());
    SetGlobal("path", path_);
  }
  void TearDown() override {
    std::remove(path_.c_str());
    RapidJsonTest::TearDown();
  }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::string path_;
};

TEST_F(RapidJsonFileTest, DumpWritesTheTextThatLoadReads) {
  EXPECT_EQ(
      Eval("rapidjson.dump({b = {1, 2.5}, a = 'x'}, path, {pretty = true, sort_keys = true})"),
      "true");
  EXPECT_EQ(Contents(), "{\n    \"a\": \"x\",\n    \"b\": [\n        1,\n        2.5\n    ]\n}");
  EXPECT_EQ(Eval("rapidjson.encode(rapidjson.load(path), {sort_keys = true})"),
            R"({"a":"x","b":[1,2.5]})");
  EXPECT_EQ(Eval("rapidjson.dump(rapidjson.null, path)"), "true");
  EXPECT_EQ(Contents(), "null");
}

TEST_F(RapidJsonFileTest, FailuresAreReturnedNotRaised) {
  EXPECT_EQ(Eval("rapidjson.load(path)"),
            "nil, cannot open file: No such file or directory [" + path_ + "]");
  EXPECT_EQ(Eval("rapidjson.dump({}, path .. '.missing/x.json')"),
            "false, cannot create temporary file: No such file or directory [" + path_ +
                ".missing/x.json]");
  EXPECT_EQ(Eval("rapidjson.dump({print}, path)"), "false, cannot encode a function");
  EXPECT_EQ(Contents(), "");
  const std::string nul("path holds a NUL character [x\0y]", 32);
  EXPECT_EQ(Eval("rapidjson.load('x\\0y')"), "nil, " + nul);
  EXPECT_EQ(Eval("rapidjson.dump({}, 'x\\0y')"), "false, " + nul);
  std::ofstream(path_) << "[1,";
  EXPECT_EQ(Eval("rapidjson.load(path)"), "nil, offset 3: Invalid value.");
}

}  // namespace
