// sproto.core driven through a small front-end (sproto_test_frontend.lua) in the runtime the
// client runs, as a game's own front-end drives it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/file_io.h"
#include "engine/lua/lua_runtime.h"
#include "engine/lua/modules/sproto_core.h"
#include "engine/lua/modules/sproto_test_schema.h"

namespace engine::lua {
namespace {

// In this schema `*T()` declares a key-value map, `*T(id)` a map indexed by a field, and `*T` a
// plain array. PhoneNumber's tags 99 and 1000 force large tag gaps on the wire. AsMap and AsArray
// differ only in how they view the same pair elements, which lets one decode what the other
// encoded.
constexpr const char* kSchema = R"(
.package { type 0 : integer  session 1 : integer  ud 2 : string }
.PhoneNumber { number 99 : string  type 1000 : integer }
.PhoneBook { phonemap 5 : *PhoneNumber() }
.nest { a 1 : string  b 3 : boolean  c 5 : integer  d 6 : integer }
.map { a 1 : string  b 2 : nest }
.Container { m 12 : *map() }
.flag { id 0 : integer  on 1 : boolean }
.Flags { flags 0 : *flag() }
.pair { a 0 : integer  b 1 : string }
.AsMap { m 0 : *pair() }
.AsArray { m 0 : *pair }
.Person { id 0 : integer  name 1 : string }
.Book { people 0 : *Person(id) }
.Weak {
  s 0 : string  i 1 : integer  b 2 : boolean  money 3 : integer(2)
  strs 4 : *string  ints 5 : *integer  bools 6 : *boolean
}
foobar 1 { request Person  response { ok 0 : boolean } }
empty 2 { request { }  response { ok 0 : boolean } }
ping 3 { request { n 0 : integer }  response nil }
)";

// GoogleTest builds a new fixture for each test, so tests never see each other's Lua globals,
// while the cases looped over inside one test share a runtime.
class SprotoFrontEnd : public ::testing::Test {
 protected:
  SprotoFrontEnd() {
    // Registered before any Lua code runs, so that a later require of sproto.core can find it.
    lua_.Preload("sproto.core", OpenSprotoCore);
    const std::string schema = CompileSprotoText(kSchema);
    // Pushed with its length because the compiled schema is binary and may contain zero bytes.
    lua_pushlstring(lua_.State(), schema.data(), schema.size());
    lua_setglobal(lua_.State(), "schema");
    const Expected<std::string> source = ReadWholeFile(SPROTO_TEST_FRONTEND);
    EXPECT_TRUE(source) << source.error().message;
    lua_pushlstring(lua_.State(), source->data(), source->size());
    lua_setglobal(lua_.State(), "frontend");
    EXPECT_EQ(Run(kSprotoTestHelpers), "");
    // Reads the globals schema and frontend, so it has to run after both are set. sproto and sp
    // are left global on purpose: each Run is a chunk of its own, and locals would be gone by the
    // next one.
    EXPECT_EQ(Run(R"(
      package.preload.sproto = assert(load(frontend, "@sproto_test_frontend.lua"))
      sproto = require "sproto"
      sp = sproto.new(schema))"),
              "");
  }

  // The error of running code, empty when it ran.
  std::string Run(const std::string& code) {
    const Status done = lua_.DoString(code, "=test");
    // Callers compare this with an empty string, so a failing test prints the Lua error itself.
    return done ? std::string() : done.error().message;
  }

  LuaRuntime lua_;
};

// One value to send through a type: type is a schema name, value a Lua expression and bytes the
// expected hex text.
struct WireCase {
  const char* type;
  const char* value;
  const char* bytes;  // by the format's rules; nullptr where pairs order makes them vary
};

// Encodes, checks the bytes, and decodes back to the value.
std::string RoundTrip(const WireCase& c) {
  // Builds a Lua chunk that checks the plain encoding first, then the pencode and pdecode pair. A
  // null bytes drops the hex assertion, but used == #m still demands that decoding consumes the
  // whole message. The names and hex text are pasted between single quotes, so they must not
  // contain one.
  return std::string("local v = ") + c.value + "\n" + "local m = sp:encode('" + c.type + "', v)\n" +
         (c.bytes ? std::string("assert(hex(m) == '") + c.bytes + "', hex(m))\n" : "") +
         "local d, used = sp:decode('" + c.type + "', m)\n" +
         "assert(used == #m and same(d, v), hex(m))\n" + "assert(same(sp:pdecode('" + c.type +
         "', sp:pencode('" + c.type + "', v)), v))";
}

TEST_F(SprotoFrontEnd, KeyValueMapsEncodeAsTheArrayOfTheirPairs) {
  // In the first case's bytes, an odd slot skips tags: 09 moves from tag 0 to tag 5, C5 from 0 to
  // 99, and 0707 from 100 to 1000. The slot 04 00 holds the number 1, stored as (1 + 1) * 2, and a
  // zero slot points to a data part. The Flags case with false shows that only nil is left out,
  // and the empty map still takes a field with a data length of 0.
  const WireCase cases[] = {
      {"PhoneBook", R"({ phonemap = { ["9876543210"] = 1 } })",
       "02 00 09 00 00 00 1C 00 00 00 18 00 00 00 04 00 C5 00 00 00 07 07 04 00 0A 00 00 00 "
       "39 38 37 36 35 34 33 32 31 30"},
      {"Container", R"({ m = { a = { a = "str1", b = false, c = 5, d = 6 } } })",
       "02 00 17 00 00 00 2D 00 00 00 29 00 00 00 03 00 01 00 00 00 00 00 01 00 00 00 61 "
       "18 00 00 00 07 00 01 00 00 00 01 00 02 00 01 00 0C 00 0E 00 04 00 00 00 73 74 72 31"},
      {"Container",
       R"({ m = { a = { a = "str1", b = false, c = 5, d = 6 }, c = { a = "str2", b = true } } })",
       nullptr},
      {"PhoneBook", R"({ phonemap = { ["1"] = 2, ["3"] = 4, ["5"] = 6 } })", nullptr},
      {"Flags", "{ flags = { [3] = false, [7] = true } }", nullptr},
      {"Flags", "{ flags = {} }", "01 00 00 00 00 00 00 00"},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Run(RoundTrip(c)), "");
  }
}

// value is encoded as type from, and the bytes are then decoded as type to, which must give
// expected.
struct CompatibleCase {
  const char* from;
  const char* value;
  const char* to;
  const char* expected;
};

TEST_F(SprotoFrontEnd, AKeyValueMapAndAnArrayOfPairsShareTheirBytes) {
  // The last two cases fix the edges of reading an array as a map: with key 2 given twice the
  // later pair wins, and a pair without its value field adds no entry at all.
  const CompatibleCase cases[] = {
      {"AsMap", R"({ m = { [2] = "3", [4] = "5" } })", "AsArray",
       R"({ m = { { a = 2, b = "3" }, { a = 4, b = "5" } } })"},
      {"AsArray", R"({ m = { { a = 2, b = "3" }, { a = 4, b = "5" } } })", "AsMap",
       R"({ m = { [2] = "3", [4] = "5" } })"},
      {"AsArray", R"({ m = { { a = 2, b = "3" }, { a = 2, b = "later" } } })", "AsMap",
       R"({ m = { [2] = "later" } })"},
      {"AsArray", R"({ m = { { a = 2 } } })", "AsMap", "{ m = {} }"},
  };
  for (const CompatibleCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Encoding a map follows the order of pairs, so a decoded array is sorted by a before
    // comparing. The decoded maps use keys 2 and 4, so m[1] is nil for them and the sort is
    // skipped.
    EXPECT_EQ(Run(std::string("local d = sp:decode('") + c.to + "', sp:encode('" + c.from + "', " +
                  c.value + "))\n" +
                  "if d.m[1] then table.sort(d.m, function(x, y) return x.a < y.a end) end\n" +
                  "assert(same(d, " + c.expected + "))"),
              "");
  }
  // Checks both forms against fixed bytes. The element is 0B = 11 bytes long: 2 for the field
  // count, 4 for two slots, 4 for the string length and 1 for "3". With its own 4-byte length it
  // makes the 0F = 15 bytes of the field. Key 2 appears as 06, which is (2 + 1) * 2.
  EXPECT_EQ(Run(R"(
    local bytes = "01 00 00 00 0F 00 00 00 0B 00 00 00 02 00 06 00 00 00 01 00 00 00 33"
    assert(hex(sp:encode("AsMap", { m = { [2] = "3" } })) == bytes)
    assert(hex(sp:encode("AsArray", { m = { { a = 2, b = "3" } } })) == bytes))"),
            "");
  // An array element may lack its a field, but a map cannot be built from it, so the decoder
  // refuses it.
  EXPECT_EQ(Run(R"(fails("map element without its key", sp.decode, sp, "AsMap",
                         sp:encode("AsArray", { m = { { b = "keyless" } } })))"),
            "");
}

// Each value is encoded as the plain table { [1] = ada, [2] = bob } would be.
TEST_F(SprotoFrontEnd, MapsAreWalkedAsPairsWalksThem) {
  // Each people expression is pasted into the chunk after data is assigned, so it can refer to
  // data. The last one ignores the state and control values it is passed and ends by returning a
  // nil key.
  const struct {
    const char* name;
    const char* people;
  } cases[] = {
      {"plain table", "data"},
      {"proxy with __index and __pairs",
       "setmetatable({}, { __index = data, __pairs = function() return next, data, nil end })"},
      {"__pairs with its own iterator", R"(setmetatable({}, { __pairs = function()
          local keys, i = { 1, 2 }, 0
          return function() i = i + 1 local k = keys[i] return k, k and data[k] end
        end }))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the length is compared with the plain encoding, since the order of pairs may differ;
    // the decoded contents are then compared in full. The numbers table takes a key-value map
    // through __pairs as well, as Book covers only the indexed kind.
    EXPECT_EQ(Run(std::string(R"(
      local ada, bob = { id = 1, name = "ada" }, { id = 2, name = "bob" }
      data = { ada, bob }
      local people = )") +
                  c.people + R"(
      local plain = sp:encode("Book", { people = { [1] = ada, [2] = bob } })
      local m = sp:encode("Book", { people = people })
      assert(#m == #plain)
      assert(same(sp:decode("Book", m), { people = { [1] = ada, [2] = bob } }))
      local numbers = setmetatable({}, { __pairs = function() return next, { ["555"] = 7 } end })
      assert(same(sp:decode("PhoneBook", sp:encode("PhoneBook", { phonemap = numbers })),
                  { phonemap = { ["555"] = 7 } })))"),
              "");
  }
  // With __index but no __pairs the encoder walks the raw table, which is empty here, so the
  // element behind __index is not sent.
  EXPECT_EQ(Run(R"(
    local hidden = setmetatable({}, { __index = { { id = 1 } } })
    assert(same(sp:decode("Book", sp:encode("Book", { people = hidden })), { people = {} })))"),
            "");
}

TEST_F(SprotoFrontEnd, NoMessageEncodesTheEmptyStruct) {
  // "00 00" is a struct with a field count of zero. A ping response has no type, so it encodes to
  // no bytes at all. The extra parentheses around request_encode keep only its first result, as it
  // also returns the tag. A number in place of a message is still an error.
  const char* const cases[] = {
      R"(assert(hex(sp:encode("Person", nil)) == "00 00"))",
      R"(assert(hex(sp:encode("Person")) == "00 00"))",
      R"(assert(hex(sp:encode("Book", nil)) == "00 00"))",
      R"(assert(same(sp:decode("Person", sp:encode("Person", nil)), {})))",
      R"(assert(hex(sp:response_encode("foobar", nil)) == "00 00"))",
      R"(assert(hex((sp:request_encode("empty"))) == "00 00"))",
      R"(assert(sp:response_encode("ping", nil) == ""))",
      R"(fails("table expected, got number", sp.encode, sp, "Person", 5))",
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Run(code), "");
  }
}

// value and taken are both Lua table expressions, and they must produce identical bytes.
struct WeakCase {
  const char* value;
  const char* taken;  // what the value encodes as
};

TEST_F(SprotoFrontEnd, ValuesAreTakenWeaklyAsLuaConvertsThem) {
  // Plain integers are cut toward zero, so -3.7 gives -3, and '1.9' is read as a number first and
  // gives 1. money is fixed-point and rounded instead: 0.125 * 100 = 12.5 becomes 13, which
  // decodes as 0.13. Lua treats only nil and false as false, so 0 and '' encode as true.
  const WeakCase cases[] = {
      {"{ s = 42 }", "{ s = '42' }"},
      {"{ s = 1.5 }", "{ s = '1.5' }"},
      {"{ s = 2^63 }", "{ s = '9.2233720368548e+18' }"},
      {"{ s = setmetatable({}, { __tostring = function() return 'shown' end }) }",
       "{ s = 'shown' }"},
      {"{ strs = { 1, 'a', 2.5 } }", "{ strs = { '1', 'a', '2.5' } }"},
      {"{ i = 3.7 }", "{ i = 3 }"},
      {"{ i = -3.7 }", "{ i = -3 }"},
      {"{ i = 2.0 }", "{ i = 2 }"},
      {"{ i = 2^62 + 0.0 }", "{ i = 1 << 62 }"},
      {"{ i = '12' }", "{ i = 12 }"},
      {"{ i = '1.9' }", "{ i = 1 }"},
      {"{ ints = { 1.9, -1.9, 7 } }", "{ ints = { 1, -1, 7 } }"},
      {"{ money = 3 }", "{ money = 3.0 }"},
      {"{ money = 0.125 }", "{ money = 0.13 }"},
      {"{ b = 1 }", "{ b = true }"},
      {"{ b = 0 }", "{ b = true }"},
      {"{ b = '' }", "{ b = true }"},
      {"{ b = false }", "{ b = false }"},
      {"{ bools = { 1, false, 'x', true } }", "{ bools = { true, false, true, true } }"},
  };
  for (const WeakCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Comparing the two encodings shows that the conversion happens on the way out; decoding then
    // confirms the value that arrives.
    EXPECT_EQ(Run(std::string("local m, want = sp:encode('Weak', ") + c.value + "), " + c.taken +
                  "\nassert(m == sp:encode('Weak', want), hex(m))" +
                  "\nassert(same(sp:decode('Weak', m), want), hex(m))"),
              "");
  }
  // Pins the actual bytes: two slots, 01 to skip tag 0 and 08 for the value 3, as (3 + 1) * 2. The
  // comparisons above would not notice an error that affected both sides alike.
  EXPECT_EQ(Run(R"(assert(hex(sp:encode("Weak", { i = 3.7 })) == "02 00 01 00 08 00"))"), "");
}

TEST_F(SprotoFrontEnd, DrivesEveryCoreCall) {
  // The dump case needs the ~ delimiter because its Lua text contains a parenthesis followed by a
  // quote, which would end a plain raw string. In the host case, an empty reply to "empty" arrives
  // as an empty table, while a reply to "ping" arrives as nil because its response is declared
  // nil.
  const char* const cases[] = {
      R"(assert(sp:exist_type("Person") and not sp:exist_type("Nobody")))",
      R"(local p = sp:protocol("foobar")
         assert(p.tag == 1 and sp:protocol(1) == p and p.request and p.response))",
      R"(assert(same(sp:default("Weak"), { s = "", i = 0, b = false, money = 0.0, strs = {},
                                           ints = {}, bools = {} })))",
      R"(assert(same(sp:default("foobar", "REQUEST"), { id = 0, name = "" })))",
      R"(assert(same(sp:default("foobar", "RESPONSE"), { ok = false })))",
      R"(assert(sp:default("ping", "RESPONSE") == nil))",
      R"(local m, tag = sp:request_encode("foobar", { id = 5, name = "x" })
         assert(tag == 1 and same(sp:request_decode("foobar", m), { id = 5, name = "x" })))",
      R"~(local lines = {}
         print = function(text) lines[#lines + 1] = text end
         sp:dump()
         local text = table.concat(lines)
         assert(text:find("phonemap 5 : *PhoneNumber()", 1, true), text)
         assert(text:find("people 0 : *Person(id)", 1, true), text))~",
      R"(sproto.save(schema, 5)
         local shared = sproto.load(5)
         assert(shared:encode("Person", { id = 1 }) == sp:encode("Person", { id = 1 })))",
      R"(local client, server = sp:host(), sp:host()
         local request = client:attach(sp)
         local kind, name, args, respond = server:dispatch(request("foobar", { id = 9 }, 1))
         assert(kind == "REQUEST" and name == "foobar" and args.id == 9)
         local kind2, session, reply = client:dispatch(respond({ ok = true }))
         assert(kind2 == "RESPONSE" and session == 1 and reply.ok == true)
         local _, _, _, respond_empty = server:dispatch(request("empty", nil, 2))
         local _, _, nothing = client:dispatch(respond_empty())
         assert(same(nothing, {}))
         local _, _, _, confirm = server:dispatch(request("ping", { n = 1 }, 3))
         local _, _, none = client:dispatch(confirm())
         assert(none == nil))",
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Run(code), "");
  }
}

}  // namespace
}  // namespace engine::lua
