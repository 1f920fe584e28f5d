/*
 * Runs sproto.core from Lua code and compares its results with known bytes, expected tables or
 * parts of error messages. Each test starts with a Lua state of its own, with the module, the
 * compiled schema and the helpers already in place. Table-driven tests paste their cases into Lua
 * source and run it through RunLua, whose empty result means that the asserts held. Only the
 * schema slots outlast a state, as they belong to the process.
 */
#include "engine/lua/modules/sproto_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/modules/sproto_test_schema.h"

namespace engine::lua {
namespace {

// Person and Data are the types of the published wire examples, AddressBook that of the
// published size comparison; All has a field of every kind.
constexpr const char* kSchema = R"(
.Person {
  name 0 : string
  age 1 : integer
  marital 2 : boolean
  children 3 : *Person
}
.Data {
  numbers 0 : *integer
  bools 1 : *boolean
  number 2 : integer
  bignumber 3 : integer
}
.AddressBook {
  .Person {  # shadows the outer Person inside AddressBook
    name 0 : string
    id 1 : integer
    email 2 : string
    .PhoneNumber {
      number 0 : string
      type 1 : integer
    }
    phone 3 : *PhoneNumber
  }
  person 0 : *Person
}
.Item {
  id 0 : integer
  name 1 : string
}
.All {
  i 0 : integer
  b 1 : boolean
  s 2 : string
  bin 3 : binary
  d 4 : double
  money 5 : integer(2)
  item 6 : Item
  ints 7 : *integer
  bools 8 : *boolean
  strs 9 : *string
  bins 10 : *binary
  doubles 11 : *double
  moneys 12 : *integer(2)
  items 13 : *Item
  byid 14 : *Item(id)
  byname 15 : *Item(name)
  far 40000 : integer
}
foobar 1 {
  request Person
  response { ok 0 : boolean }
}
ping 2 {
  request { n 0 : integer }
  response nil
}
notify 3 { request Item }
)";

// Needs the preload entry and the global `schema`, which NewState sets first. T reads the global
// `sp` on each call, so it fails once a test has deleted that schema.
constexpr const char* kPrelude = R"(
core = require "sproto.core"
sp = core.newproto(schema)
function T(name) return core.querytype(sp, name) end
)";

const std::string& SchemaBytes() {
  static const std::string bytes = CompileSprotoText(kSchema);
  return bytes;
}

// Runs a chunk and returns its error, empty on success.
std::string RunLua(lua_State* L, const std::string& code) {
  // A failed load and a failed run both leave one message on the stack, so one path below serves
  // both.
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == LUA_OK &&
      lua_pcall(L, 0, 0, 0) == LUA_OK) {
    return "";
  }
  std::string error = lua_tostring(L, -1);
  lua_pop(L, 1);
  return error;
}

lua_State* NewState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, OpenSprotoCore);
  lua_setfield(L, -2, "sproto.core");
  lua_pop(L, 2);
  lua_pushlstring(L, SchemaBytes().data(), SchemaBytes().size());
  lua_setglobal(L, "schema");
  EXPECT_EQ(RunLua(L, kSprotoTestHelpers), "");
  EXPECT_EQ(RunLua(L, kPrelude), "");
  return L;
}

class SprotoCore : public ::testing::Test {
 protected:
  // Closes whatever `L` holds at the end, so a test may close its state and put a new one in its
  // place.
  ~SprotoCore() override { lua_close(L); }
  lua_State* L = NewState();
};

struct WireCase {
  const char* type;
  const char* value;
  const char* bytes;
};

TEST_F(SprotoCore, EncodesPublishedExamplesToTheirBytes) {
  // A message is a 16-bit count, then 16-bit entries: 0 refers to a data part, another even v
  // holds v / 2 - 1, an odd v skips (v + 1) / 2 tags. In the first case 1C 00 is 28, so age is 13.
  // In the second, 01 00 skips `marital`, and the children take 0x26 = 38 bytes: two structs of
  // 15, each behind a 4-byte length. Integer arrays begin with the element width, so 0x15 = 21 is
  // 1 + 5 * 4.
  const WireCase cases[] = {
      {"Person", R"({ name = "Alice", age = 13, marital = false })",
       "03 00 00 00 1C 00 02 00 05 00 00 00 41 6C 69 63 65"},
      {"Person",
       R"({ name = "Bob", age = 40,
            children = { { name = "Alice", age = 13 }, { name = "Carol", age = 5 } } })",
       "04 00 00 00 52 00 01 00 00 00 03 00 00 00 42 6F 62 26 00 00 00 0F 00 00 00 02 00 00 00 "
       "1C 00 05 00 00 00 41 6C 69 63 65 0F 00 00 00 02 00 00 00 0C 00 05 00 00 00 43 61 72 6F 6C"},
      {"Data", "{ numbers = { 1, 2, 3, 4, 5 } }",
       "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"},
      {"Data", "{ numbers = { (1 << 32) + 1, (1 << 32) + 2, (1 << 32) + 3 } }",
       "01 00 00 00 19 00 00 00 08 01 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 03 00 00 00 "
       "01 00 00 00"},
      {"Data", "{ bools = { false, true, false } }", "02 00 01 00 00 00 03 00 00 00 00 01 00"},
      {"Data", "{ number = 100000, bignumber = -10000000000 }",
       "03 00 03 00 00 00 00 00 04 00 00 00 A0 86 01 00 08 00 00 00 00 1C F4 AB FD FF FF FF"},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RunLua(L, std::string("local st, v = T'") + c.type + "', " + c.value + R"(
      local m = core.encode(st, v)
      assert(hex(m) == ")" + c.bytes +
                            R"(", hex(m))
      local d, used = core.decode(st, m)
      assert(used == #m and same(d, v)))"),
              "");
  }
}

TEST_F(SprotoCore, AddressBookHasThePublishedSizes) {
  // Alice takes 68 bytes and Bob 46; with a 4-byte length before each that makes 122, and the
  // outer header of 4 bytes and the array length of 4 give 130. An absent email costs one skip
  // entry.
  EXPECT_EQ(RunLua(L, R"(
    local ab = { person = {
      { name = "Alice", id = 10000, phone = {
          { number = "123456789", type = 1 }, { number = "87654321", type = 2 } } },
      { name = "Bob", id = 20000, phone = { { number = "01234567890", type = 3 } } } } }
    local m = core.encode(T"AddressBook", ab)
    assert(#m == 130, #m)
    assert(#core.pack(m) == 83, #core.pack(m))
    assert(same(core.decode(T"AddressBook", core.unpack(core.pack(m))), ab)))"),
            "");
}

TEST_F(SprotoCore, PacksPublishedExamples) {
  // The first byte of a packed group marks which of its 8 bytes are not zero: 08 00 00 00 03 00 02
  // 00 has them at 0, 4 and 6, and 1 + 16 + 64 is 0x51. After FF come the number of groups less
  // one and the raw bytes, so 30 bytes become 4 groups, written as 03, with two zeros of padding.
  EXPECT_EQ(RunLua(L, R"(
    local cases = {
      { "08 00 00 00 03 00 02 00 19 00 00 00 aa 01 00 00", "51 08 03 02 31 19 aa 01" },
      { ("8a "):rep(30), "ff 03 " .. ("8a "):rep(30) .. "00 00" },
    }
    for _, c in ipairs(cases) do
      local plain, packed = unhex(c[1]), unhex(c[2])
      assert(core.pack(plain) == packed, hex(core.pack(plain)))
      local padded = plain .. ("\0"):rep(-#plain % 8)
      assert(core.unpack(packed) == padded, hex(core.unpack(packed)))
    end)"),
            "");
}

TEST_F(SprotoCore, UnpackRestoresPackedBytesWithPadding) {
  // The fixed seed keeps the noisy input the same from run to run. Lua's % takes the sign of the
  // divisor, so -#s % 8 is the padding up to a multiple of 8: 5 for "abc", 0 for "".
  EXPECT_EQ(RunLua(L, R"(
    math.randomseed(7)
    local noisy = {}
    for i = 1, 5000 do noisy[i] = math.random(4) == 1 and "\0" or string.char(math.random(255)) end
    local cases = { "", "\0", "abc", ("\0"):rep(8), ("x"):rep(3000), ("\1\0\2\3\4\5\6\0"):rep(50),
                    ("abcdefg\0"):rep(3) .. ("z"):rep(20), table.concat(noisy) }
    for _, s in ipairs(cases) do
      assert(core.unpack(core.pack(s)) == s .. ("\0"):rep(-#s % 8), #s)
    end
    -- data without zeros costs two bytes per 2 KiB
    assert(#core.pack(("x"):rep(3000)) == 3004))"),
            "");
}

struct RoundTripCase {
  const char* value;
  const char* decoded = nullptr;  // when it differs from the value
};

TEST_F(SprotoCore, RoundTripsEveryFieldKind) {
  // The integers sit on both sides of the format's limits. 0x7ffe is the last that fits an entry,
  // as (0x7ffe + 1) * 2 is 65534; larger and negative ones need a data part, of 4 bytes within the
  // 32-bit range and 8 beyond. money keeps two decimals, so 0.125 becomes 12.5, rounds to 13 and
  // returns as 0.13. Tag 40000 lies beyond the 32768 tags that one skip entry can cross.
  const RoundTripCase cases[] = {
      {"{ i = 0 }"},
      {"{ i = 0x7ffe }"},
      {"{ i = 0x7fff }"},
      {"{ i = -1 }"},
      {"{ i = 2147483647 }"},
      {"{ i = 2147483648 }"},
      {"{ i = -2147483648 }"},
      {"{ i = -2147483649 }"},
      {"{ i = math.maxinteger }"},
      {"{ i = math.mininteger }"},
      {"{ i = 3.0 }", "{ i = 3 }"},
      {"{ b = true, s = '', bin = '\\0\\1\\255' }"},
      {"{ b = false, s = 'hello' }"},
      {"{ s = 42 }", "{ s = '42' }"},
      {"{ d = 3.5 }"},
      {"{ d = -1e300 }"},
      {"{ d = math.huge }"},
      {"{ d = 2 }", "{ d = 2.0 }"},
      {"{ money = 12.34 }"},
      {"{ money = -0.05 }"},
      {"{ money = 2 }", "{ money = 2.0 }"},
      {"{ money = 0.125 }", "{ money = 0.13 }"},
      {"{ item = { id = 7, name = 'sword' } }"},
      {"{ item = {} }"},
      {"{ ints = {}, bools = {}, strs = {}, doubles = {}, items = {} }"},
      {"{ ints = { 1, -2, 0x7fffffff } }"},
      {"{ ints = { 1, 1 << 40, -(1 << 40) } }"},
      {"{ bools = { true, false, true } }"},
      {"{ strs = { 'a', '', 'bc' }, bins = { '\\0' } }"},
      {"{ doubles = { 1.5, -2.25, 0.0 } }"},
      {"{ moneys = { 1.25, -3.5 } }"},
      {"{ items = { { id = 1 }, { name = 'x' }, {} } }"},
      {"{ byid = { [3] = { id = 3, name = 'c' }, [-9] = { id = -9 } } }"},
      {"{ byname = { sword = { id = 1, name = 'sword' } } }"},
      {"{ far = 5 }"},
      {"{ i = 1, far = 70000 }"},
      {"{ i = 1, b = true, s = 's', d = 0.5, item = { id = 2 }, ints = { 3 }, strs = { 't' }, "
       "byid = { [4] = { id = 4 } }, far = 6 }"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string expected = c.decoded != nullptr ? c.decoded : c.value;
    EXPECT_EQ(RunLua(L, std::string("local v, want = ") + c.value + ", " + expected + R"(
      local m = core.encode(T"All", v)
      local d, used = core.decode(T"All", m)
      assert(used == #m, used)
      assert(same(d, want), hex(m)))"),
              "");
  }
}

TEST_F(SprotoCore, DecodeReportsBytesUsedAndSkipsUnknownFields) {
  // The message is 15 bytes, 6 of header, 4 of length and 5 of text; packing pads it to 16, yet
  // the reported size must stay 15. In the last line Item reads a message of All: tag 0 is an
  // integer in both, and tag 40000, which Item lacks, is passed over.
  EXPECT_EQ(RunLua(L, R"(
    local m = core.encode(T"Person", { name = "Alice", age = 13 })
    local d, used = core.decode(T"Person", m .. "trailing")
    assert(used == #m and d.name == "Alice")
    local _, padded_used = core.decode(T"Person", core.unpack(core.pack(m)))
    assert(padded_used == #m)
    local into = { kept = true }
    assert(core.decode(T"Person", m, into) == into and into.kept and into.age == 13)
    assert(same(core.decode(T"Item", core.encode(T"All", { i = 5, far = 9 })), { id = 5 })))"),
            "");
}

TEST_F(SprotoCore, DecodesFromPointerAndSize) {
  ASSERT_EQ(RunLua(L, R"(
    message = core.encode(T"Person", { name = "Zed" })
    function decode_person(p, n)
      local t, used = core.decode(T"Person", p, n)
      return t.name, used
    end)"),
            "");
  lua_getglobal(L, "message");
  std::size_t size = 0;
  const char* bytes = lua_tolstring(L, -1, &size);
  // The copy lives outside Lua, so the pointer stays valid after the pop and through the call.
  const std::string message(bytes, size);
  lua_pop(L, 1);
  lua_getglobal(L, "decode_person");
  lua_pushlightuserdata(L, const_cast<char*>(message.data()));
  lua_pushinteger(L, static_cast<lua_Integer>(message.size()));
  ASSERT_EQ(lua_pcall(L, 2, 2, 0), LUA_OK) << lua_tostring(L, -1);
  EXPECT_STREQ(lua_tostring(L, -2), "Zed");
  EXPECT_EQ(lua_tointeger(L, -1), static_cast<lua_Integer>(message.size()));
}

TEST_F(SprotoCore, DefaultHasZeroValues) {
  // money is a float although its wire form is an integer, because a field with decimals decodes
  // to one. The last line checks that zeros and empty arrays are written out and not dropped as if
  // absent.
  EXPECT_EQ(RunLua(L, R"(
    local d = core.default(T"All")
    assert(math.type(d.i) == "integer" and d.i == 0 and d.b == false and d.s == "" and d.bin == "")
    assert(math.type(d.d) == "float" and d.d == 0 and math.type(d.money) == "float")
    assert(d.item == nil and same(d.ints, {}) and same(d.byid, {}))
    assert(same(core.decode(T"All", core.encode(T"All", d)), d)))"),
            "");
}

TEST_F(SprotoCore, LooksUpTypesAndProtocols) {
  // A null light userdata is true in Lua, so `confirm` passes as a value while a missing response
  // is nil. Decoding or defaulting it returns no values, which the comparison reads as nil. Type
  // objects are compared by encoding the same person with both.
  EXPECT_EQ(RunLua(L, R"(
    fails("no type 'Nobody'", core.querytype, sp, "Nobody")
    fails("engine.sproto.schema expected", core.querytype, {}, "Person")
    fails("engine.sproto.type expected", core.encode, sp, {})
    local tag, request, response = core.protocol(sp, "foobar")
    assert(tag == 1)
    local person = { name = "Alice", age = 13 }
    assert(core.encode(request, person) == core.encode(T"Person", person))
    assert(core.decode(response, core.encode(response, { ok = true })).ok == true)
    local name, by_tag = core.protocol(sp, 1)
    assert(name == "foobar" and core.encode(by_tag, person) == core.encode(request, person))
    local _, ping_request, confirm = core.protocol(sp, "ping")
    assert(ping_request and confirm and core.encode(confirm, {}) == "")
    assert(core.decode(confirm, "") == nil and core.default(confirm) == nil)
    local notify, _, no_response = core.protocol(sp, 3)
    assert(notify == "notify" and no_response == nil)
    assert(core.protocol(sp, "nothing") == nil and core.protocol(sp, 99) == nil))"),
            "");
}

TEST_F(SprotoCore, DeletedSchemaRefusesUseButItsTypesStayValid) {
  // With `sp` emptied before the collection, `st` alone keeps the schema alive in this state. The
  // six bytes are a count of 2, a skip over `name`, and 4, which is age 1.
  EXPECT_EQ(RunLua(L, R"(
    local st = T"Person"
    core.deleteproto(sp)
    core.deleteproto(sp)
    fails("deleted", core.querytype, sp, "Person")
    fails("deleted", core.protocol, sp, 1)
    collectgarbage()
    assert(hex(core.encode(st, { age = 1 })) == "02 00 01 00 04 00"))"),
            "");
}

TEST_F(SprotoCore, SharesSchemasBetweenStatesThroughSlots) {
  ASSERT_EQ(RunLua(L, "core.saveproto(sp, 3) core.deleteproto(sp)"), "");
  lua_close(L);
  L = NewState();
  // Slots stay filled for the whole process, so no other test may save into 15, which must be
  // empty here. 16 and -1 are the first values outside the range on either side.
  EXPECT_EQ(RunLua(L, R"(
    local shared = core.loadproto(3)
    assert(hex(core.encode(core.querytype(shared, "Person"), { age = 1 })) == "02 00 01 00 04 00")
    fails("no such slot", core.loadproto, 16)
    fails("no such slot", core.saveproto, sp, -1)
    fails("holds no schema", core.loadproto, 15))"),
            "");
}

TEST_F(SprotoCore, DumpsThroughPrint) {
  // The raw string needs the ~ delimiter because the Lua text itself contains a bracket followed
  // by a quote. find runs in plain mode, as * and ( are special in Lua patterns.
  EXPECT_EQ(RunLua(L, R"~(
    local lines = {}
    print = function(text) lines[#lines + 1] = text end
    core.dumpproto(sp)
    local text = table.concat(lines)
    for _, part in ipairs { "AddressBook.Person.PhoneNumber", "byid 14 : *Item(id)",
                            "money 5 : integer(scale 100)", "bin 3 : binary",
                            "ping 2 request:ping.request response:nil",
                            "notify 3 request:Item response:none" } do
      assert(text:find(part, 1, true), part)
    end)~"),
            "");
}

struct HostileCase {
  const char* type;
  const char* bytes;
  const char* error;
};

TEST_F(SprotoCore, HostileMessagesRaiseErrors) {
  // FF FF claims 65535 entries, and the length FF FF FF FF must not wrap when added to an offset.
  // 05 00 skips to `children`, whose 8 bytes hold an element that claims 9. 1B is 27, which skips
  // 14 tags to byid, where the 11-byte Item has a name but no id.
  const HostileCase cases[] = {
      {"Person", "", "truncated"},
      {"Person", "01", "truncated"},
      {"Person", "01 00", "truncated"},
      {"Person", "FF FF 00 00", "truncated"},
      {"Person", "01 00 00 00", "truncated"},
      {"Person", "01 00 00 00 05 00 00 00 41 42", "truncated"},
      {"Person", "01 00 00 00 FF FF FF FF 41", "truncated"},
      {"Person", "02 00 05 00 00 00 08 00 00 00 09 00 00 00 00 00 00 00", "truncated"},
      {"Person", "01 00 04 00", "needs a data part"},
      {"Person", "02 00 03 00 00 00 01 00 00 00 01", "must be held in its slot"},
      {"Person", "02 00 01 00 00 00 03 00 00 00 01 02 03", "4 or 8 bytes"},
      {"Data", "01 00 00 00 05 00 00 00 05 01 02 03 04", "malformed array"},
      {"Data", "01 00 00 00 04 00 00 00 04 01 02 03", "malformed array"},
      {"All", "02 00 07 00 00 00 04 00 00 00 00 00 00 00", "must be 8 bytes"},
      {"All", "02 00 1B 00 00 00 0F 00 00 00 0B 00 00 00 02 00 01 00 00 00 01 00 00 00 78",
       "without its key"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(RunLua(L, std::string("fails('") + c.error + "', core.decode, T'" + c.type +
                            "', unhex('" + c.bytes + "'))"),
              "");
  }
  // FF lacks its group count, FF 00 promises 8 bytes and has 2, and 03 marks two bytes but one
  // follows.
  for (const char* packed : {"FF", "FF 00 01 02", "03 01"}) {
    EXPECT_EQ(RunLua(L, std::string("fails('truncated', core.unpack, unhex('") + packed + "'))"),
              "");
  }
}

TEST_F(SprotoCore, EveryCutOfAMessageRaises) {
  // The header states how many entries follow and each data part its length, so no shorter prefix
  // can pass as a whole message.
  EXPECT_EQ(RunLua(L, R"(
    local m = core.encode(T"All", { i = 1, s = "s", d = 0.5, item = { id = 2 }, ints = { 3 },
                                    byid = { [4] = { id = 4 } }, far = 6 })
    for n = 0, #m - 1 do assert(not pcall(core.decode, T"All", m:sub(1, n)), n) end)"),
            "");
}

TEST_F(SprotoCore, NestingDepthIsLimited) {
  // Each pass wraps the message in a Person with only `children`: 2 entries, 5 to skip tags 0 to
  // 2, 0 for a data part, the array length, which counts the 4-byte element length, then that
  // length and the element. 60 levels stay within kSprotoMaxDepth and 500 do not. `loop` contains
  // itself, so only the limit ends the walk when encoding.
  EXPECT_EQ(RunLua(L, R"(
    local function nest(depth)
      local m = core.encode(T"Person", { name = "leaf" })
      for _ = 1, depth do m = string.pack("<I2I2I2I4I4", 2, 5, 0, #m + 4, #m) .. m end
      return m
    end
    local d = core.decode(T"Person", nest(60))
    for _ = 1, 60 do d = d.children[1] end
    assert(d.name == "leaf")
    fails("nest too deeply", core.decode, T"Person", nest(500))
    local loop = {}
    loop.children = { loop }
    fails("nest too deeply", core.encode, T"Person", loop))"),
            "");
}

struct BadValueCase {
  const char* value;
  const char* error;
};

TEST_F(SprotoCore, UnencodableValuesRaiseErrors) {
  // math.huge and 0 / 0 have no integer form, and 2.0 ^ 63 is one above math.maxinteger. In byid
  // the table's own keys do not stand in for the field: the struct at index 1 still needs an id.
  const BadValueCase cases[] = {
      {"{ i = 'x' }", "'i' expects an integer"},
      {"{ i = {} }", "'i' expects an integer"},
      {"{ i = math.huge }", "'i' is out of range"},
      {"{ i = 0 / 0 }", "'i' is out of range"},
      {"{ i = 2.0 ^ 63 }", "'i' is out of range"},
      {"{ s = {} }", "'s' expects a string"},
      {"{ s = true }", "'s' expects a string"},
      {"{ strs = { 'a', print } }", "'strs' expects a string"},
      {"{ d = 'x' }", "'d' expects a number"},
      {"{ money = math.huge }", "'money' is out of range"},
      {"{ money = 0 / 0 }", "'money' is out of range"},
      {"{ item = 5 }", "'item' expects a table"},
      {"{ ints = 5 }", "'ints' expects a table"},
      {"{ ints = { 1, 'x' } }", "'ints' expects an integer"},
      {"{ byid = { 5 } }", "expects tables as map values"},
      {"{ byid = { { name = 'no id' } } }", "without its key field"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(
        RunLua(L, std::string("fails(\"") + c.error + "\", core.encode, T'All', " + c.value + ")"),
        "");
  }
}

struct BadSchemaCase {
  const char* name;
  std::string bytes;
  const char* error;
};

// One entry with the value 4 / 2 - 1 = 1 where the data part of a name belongs. The length is
// given because the literal contains zeros.
std::string NameAsInteger() { return MetaGroup({std::string("\x01\x00\x04\x00", 4)}, {}); }

TEST_F(SprotoCore, HostileSchemasRaiseErrors) {
  const MetaField id{.name = "id", .buildin = 0, .tag = 0};
  // Stands first in the groups below, so type index 0 means Item, whose one field has tag 0.
  const std::string item = MetaType("Item", {id});
  // Indexes start at 0, so request 1 is already out of range in a group of one type. Key 7 names a
  // tag that Item lacks. p and q set no tag, so both have the same one.
  const BadSchemaCase cases[] = {
      {"empty", "", "truncated"},
      {"name not a string", NameAsInteger(), "a name must be a string"},
      {"type out of range", MetaGroup({MetaType("A", {{.name = "x", .type = 5}})}, {}),
       "type index out of range"},
      {"unknown built-in", MetaGroup({MetaType("A", {{.name = "x", .buildin = 9}})}, {}),
       "unknown built-in type"},
      {"negative tag", MetaGroup({MetaType("A", {{.name = "x", .buildin = 0, .tag = -1}})}, {}),
       "bad tag"},
      {"nameless field", MetaGroup({MetaType("A", {{.buildin = 0}})}, {}), "has no name"},
      {"key off an array",
       MetaGroup({item, MetaType("A", {{.name = "x", .type = 0, .key = 0}})}, {}),
       "not an array of structs"},
      {"key not a field",
       MetaGroup({item, MetaType("A", {{.name = "x", .type = 0, .array = true, .key = 7}})}, {}),
       "map key"},
      {"key-value map without a key",
       MetaGroup({item, MetaType("A", {{.name = "x", .type = 0, .array = true, .map = true}})}, {}),
       "without a key"},
      {"key-value map of one field",
       MetaGroup(
           {item, MetaType("A", {{.name = "x", .type = 0, .array = true, .key = 0, .map = true}})},
           {}),
       "needs a type of two fields"},
      {"duplicate type", MetaGroup({item, item}, {}), "duplicate type"},
      {"duplicate field tag", MetaGroup({MetaType("A", {id, {.name = "x", .buildin = 1}})}, {}),
       "duplicate tag"},
      {"duplicate field name",
       MetaGroup({MetaType("A", {id, {.name = "id", .buildin = 1, .tag = 1}})}, {}),
       "duplicate field"},
      {"protocol type out of range", MetaGroup({item}, {{.name = "p", .request = 1}}),
       "type index out of range"},
      {"duplicate protocol tag", MetaGroup({item}, {{.name = "p"}, {.name = "q"}}),
       "duplicate protocol"},
  };
  for (const BadSchemaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Passed as a global with its length, since raw bytes with zeros among them cannot be pasted
    // into the Lua source like the other cases.
    lua_pushlstring(L, c.bytes.data(), c.bytes.size());
    lua_setglobal(L, "bad");
    EXPECT_EQ(RunLua(L, std::string("fails('") + c.error + "', core.newproto, bad)"), "");
  }
}

TEST_F(SprotoCore, EveryCutOfASchemaRaises) {
  EXPECT_EQ(RunLua(L, R"(
    for n = 0, #schema - 1 do assert(not pcall(core.newproto, schema:sub(1, n)), n) end)"),
            "");
}

}  // namespace
}  // namespace engine::lua
