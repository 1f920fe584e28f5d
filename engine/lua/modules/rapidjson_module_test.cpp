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
      {"0.1", "0.1"},
      {"1e300", "1e300"},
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

// A float with an integral value is written as an integer while the 64-bit integers can hold
// it; beyond them, and with a fraction, it is written in the shortest form that reads back.
TEST_F(RapidJsonTest, EncodesFloatsAsIntegersWithinTheIntegerRange) {
  const Case cases[] = {
      {"1.0", "1"},
      {"-0.0", "0"},
      {"1.99e3", "1990"},
      {"-100E5", "-10000000"},
      {"2^53", "9007199254740992"},
      {"2^63 - 1024", "9223372036854774784"},
      {"-2^63", "-9223372036854775808"},
      {"2^63", "9223372036854776000.0"},
      {"-2^63 - 2048", "-9223372036854778000.0"},
      {"1E20", "100000000000000000000.0"},
      {"2.3456789012e76", "2.3456789012e76"},
      {"-100e-5", "-0.001"},
      {"23.4", "23.4"},
      {"0.5", "0.5"},
      {"{1000, 1.99e3, -100E5, 1E20}", "[1000,1990,-10000000,100000000000000000000.0]"},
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
    -- A float with an integral value in the integer range comes back as that integer.
    local function same(a, b)
      if math.type(a) == 'float' and math.type(b) == 'integer' then return a == b end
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
  EXPECT_EQ(Eval("getmetatable(rapidjson.decode('{}')).__jsontype, "
                 "getmetatable(rapidjson.decode('[]')).__jsontype"),
            "object, array");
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
  EXPECT_EQ(Eval("pcall(rapidjson.encode, nest(1001))"), "false, nesting deeper than 1000 levels");
}

TEST_F(RapidJsonTest, UnencodableValuesRaiseErrors) {
  const Case cases[] = {
      {"print", "false, cannot encode a function"},
      {"{f = print}", "false, cannot encode a function"},
      {"coroutine.create(print)", "false, cannot encode a thread"},
      {"{io.stdout}", "false, cannot encode a userdata"},
      {"0/0", "false, cannot encode NaN or infinity"},
      {"{-math.huge}", "false, cannot encode NaN or infinity"},
      {"{[1] = 'a', ['1'] = 'b'}", "false, duplicate key \"1\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval("pcall(rapidjson.encode, " + std::string(c.input) + ")"), c.expected) << c.input;
  }
  EXPECT_EQ(Eval("pcall(rapidjson.encode, {}, 'pretty')"),
            "false, bad argument #2 to 'rapidjson.encode' (table expected, got string)");
}

TEST_F(RapidJsonTest, ATableInsideItselfRaisesButASharedOneDoesNot) {
  const Case cases[] = {
      {"local t = {} t.self = t return t", "false, circular reference"},
      {"local t = {} t[1] = {t} return t", "false, circular reference"},
      {"local t = {} t[1] = {a = {b = rapidjson.array({t})}} return {t}",
       "false, circular reference"},
      {"local shared = {1} return {shared, {shared}, x = shared}",
       R"(true, {"1":[1],"2":[[1]],"x":[1]})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval("pcall(rapidjson.encode, (function() " + std::string(c.input) +
                   " end)(), {sort_keys = true})"),
              c.expected)
        << c.input;
  }
}

struct OptionCase {
  const char* value;
  const char* options;
  const char* expected;
};

TEST_F(RapidJsonTest, MaxDepthLimitsNesting) {
  const OptionCase cases[] = {
      {"{b = {c = {e = {}}}}", "{max_depth = 2}", "false, nesting deeper than 2 levels"},
      {"{b = {c = {e = {}}}}", "{max_depth = 3}", "false, nesting deeper than 3 levels"},
      {"{b = {c = {e = {}}}}", "{max_depth = 4}", R"(true, {"b":{"c":{"e":{}}}})"},
      {"{{}, {}, {}}", "{max_depth = 2}", "true, [{},{},{}]"},
      {"1", "{max_depth = 0}", "true, 1"},
      {"{}", "{max_depth = 0}", "false, nesting deeper than 0 levels"},
      {"{}", "{max_depth = -3}", "false, nesting deeper than 0 levels"},
      {"nest(1001)", "{max_depth = 5000}", "false, nesting deeper than 1000 levels"},
      {"nest(3)", "{max_depth = 3.0}", "true, [[{}]]"},
      {"{}", "{max_depth = 2.5}",
       "false, bad argument #2 to 'rapidjson.encode' (max_depth must be an integer)"},
      {"{}", "{max_depth = 'deep'}",
       "false, bad argument #2 to 'rapidjson.encode' (max_depth must be an integer)"},
  };
  for (const OptionCase& c : cases) {
    EXPECT_EQ(Eval(std::string("pcall(rapidjson.encode, ") + c.value + ", " + c.options + ")"),
              c.expected)
        << c.value << " " << c.options;
  }
}

TEST_F(RapidJsonTest, EmptyTableAsArrayWritesUnmarkedEmptyTablesAsArrays) {
  const OptionCase cases[] = {
      {"{a = {}}", "{empty_table_as_array = true}", R"({"a":[]})"},
      {"{a = {}}", "{}", R"({"a":{}})"},
      {"{a = {}}", "{empty_table_as_array = false}", R"({"a":{}})"},
      {"{}", "{empty_table_as_array = true}", "[]"},
      {"{{}, {x = {}}}", "{empty_table_as_array = true}", R"([[],{"x":[]}])"},
      {"rapidjson.object()", "{empty_table_as_array = true}", "{}"},
      {"setmetatable({}, {__jsontype = 'object'})", "{empty_table_as_array = true}", "{}"},
      {"rapidjson.decode('{\"a\":{},\"b\":[]}')", "{empty_table_as_array = true, sort_keys = true}",
       R"({"a":{},"b":[]})"},
      {"{a = {}}", "{empty_table_as_array = true, pretty = true}", "{\n    \"a\": []\n}"},
  };
  for (const OptionCase& c : cases) {
    EXPECT_EQ(Eval(std::string("rapidjson.encode(") + c.value + ", " + c.options + ")"), c.expected)
        << c.value << " " << c.options;
  }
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

TEST_F(RapidJsonFileTest, DumpTakesTheEncodeOptions) {
  EXPECT_EQ(Eval("rapidjson.dump({a = {}}, path, {empty_table_as_array = true})"), "true");
  EXPECT_EQ(Contents(), R"({"a":[]})");
  EXPECT_EQ(Eval("pcall(rapidjson.dump, {b = {c = {}}}, path, {max_depth = 2})"),
            "false, nesting deeper than 2 levels");
  EXPECT_EQ(Contents(), R"({"a":[]})");
}

TEST_F(RapidJsonFileTest, LoadRaisesWhenTheFileCannotBeReadAndGivesNilForBadJson) {
  const std::string nul("path holds a NUL character [x\0y]", 32);
  const Case raised[] = {
      {"path", "false, cannot open file: No such file or directory [PATH]"},
      {"path .. '.missing/x.json'",
       "false, cannot open file: No such file or directory [PATH.missing/x.json]"},
      {"'x\\0y'", nullptr},
  };
  for (const Case& c : raised) {
    std::string expected = c.expected != nullptr ? c.expected : "false, " + nul;
    if (const auto at = expected.find("PATH"); at != std::string::npos) {
      expected.replace(at, 4, path_);
    }
    EXPECT_EQ(Eval("pcall(rapidjson.load, " + std::string(c.input) + ")"), expected) << c.input;
  }
  const Case malformed[] = {
      {"", "nil, offset 0: The document is empty."},
      {"[1,", "nil, offset 3: Invalid value."},
      {"{} 10", "nil, offset 3: The document root must not be followed by other values."},
      {"\xEF\xBB\xBF", "nil, offset 0: Invalid value."},
      {std::string_view("\xFF\xFE\x22\x00\x00\xD8\x22\x00", 8),
       "nil, offset 4: Invalid encoding in string."},
      {std::string_view("\x5B\x00\x31\x00\x5D\x00\x00\x00", 8),
       "nil, offset 6: The document root must not be followed by other values."},
      {std::string_view("\x5B\x00\x31\x00\x5D\x00\x20", 7),
       "nil, offset 6: The document root must not be followed by other values."},
  };
  for (const Case& c : malformed) {
    std::ofstream(path_, std::ios::binary) << c.input;
    EXPECT_EQ(Eval("rapidjson.load(path)"), c.expected) << c.input;
  }
}

TEST_F(RapidJsonFileTest, DumpGivesFalseWhenTheFileCannotBeWrittenAndRaisesForBadValues) {
  EXPECT_EQ(Eval("rapidjson.dump({}, path .. '.missing/x.json')"),
            "false, cannot create temporary file: No such file or directory [" + path_ +
                ".missing/x.json]");
  const std::string nul("path holds a NUL character [x\0y]", 32);
  EXPECT_EQ(Eval("rapidjson.dump({}, 'x\\0y')"), "false, " + nul);
  EXPECT_EQ(Eval("pcall(rapidjson.dump, {print}, path)"), "false, cannot encode a function");
  EXPECT_EQ(Contents(), "");
}

// Each file holds the same document, written with Lua's utf8 and string.pack.
TEST_F(RapidJsonFileTest, LoadReadsEveryUnicodeEncodingWithOrWithoutAByteOrderMark) {
  ASSERT_EQ(Run(R"(
    text = '{"en":"I can eat glass","ja":"私はガラスを食べられます","emoji":"😀","n":[1,2.5]}'
    function units(format, bits)
      local out = {}
      for _, code in utf8.codes(text) do
        if bits == 16 and code > 0xFFFF then
          code = code - 0x10000
          out[#out + 1] = string.pack(format, 0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF))
        elseif bits == 16 then
          out[#out + 1] = string.pack(format:sub(1, 3), code)
        else
          out[#out + 1] = string.pack(format, code)
        end
      end
      return table.concat(out)
    end
    function write(bytes)
      local file = assert(io.open(path, 'wb'))
      file:write(bytes)
      file:close()
    end)"),
            "");
  const Case encodings[] = {
      {"text", "UTF-8"},
      {"'\\xEF\\xBB\\xBF' .. text", "UTF-8 with a byte-order mark"},
      {"units('<I2I2', 16)", "UTF-16LE"},
      {"'\\xFF\\xFE' .. units('<I2I2', 16)", "UTF-16LE with a byte-order mark"},
      {"units('>I2I2', 16)", "UTF-16BE"},
      {"'\\xFE\\xFF' .. units('>I2I2', 16)", "UTF-16BE with a byte-order mark"},
      {"units('<I4', 32)", "UTF-32LE"},
      {"'\\xFF\\xFE\\0\\0' .. units('<I4', 32)", "UTF-32LE with a byte-order mark"},
      {"units('>I4', 32)", "UTF-32BE"},
      {"'\\0\\0\\xFE\\xFF' .. units('>I4', 32)", "UTF-32BE with a byte-order mark"},
  };
  for (const Case& c : encodings) {
    EXPECT_EQ(Run("write(" + std::string(c.input) + ")"), "");
    EXPECT_EQ(Eval("rapidjson.encode(rapidjson.load(path)) == rapidjson.encode(rapidjson.decode("
                   "text))"),
              "true")
        << c.expected;
    EXPECT_EQ(Eval("rapidjson.load(path).ja"), "私はガラスを食べられます") << c.expected;
  }
}

}  // namespace
