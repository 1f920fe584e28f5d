#include "engine/lua/modules/rapidjson_decoder.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/lua/modules/rapidjson_markers.h"

namespace engine::lua {
namespace {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// Builds the Lua value from the reader's events. Each open array or object is a table on the
// Lua stack; an object's pending key sits above it until its value arrives.
class LuaBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, LuaBuilder> {
 public:
  LuaBuilder(lua_State* L, int arrayMetatable) : L_(L), arrayMetatable_(arrayMetatable) {}

  // Why the builder stopped the reader, if it did.
  const std::string& Failure() const { return failure_; }

  bool Null() {
    lua_pushcfunction(L_, JsonNull);
    return Place();
  }
  bool Bool(bool value) {
    lua_pushboolean(L_, value);
    return Place();
  }
  // Numbers arrive as their checked text: the reader's own conversion turns some tiny numbers
  // into NaN and some huge ones into infinity.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const char* end = text + length;
    lua_Integer integer = 0;
    const auto [stop, status] = std::from_chars(text, end, integer);
    if (status == std::errc() && stop == end) {
      lua_pushinteger(L_, integer);
      return Place();
    }
    // The text is NUL-terminated. The C locale keeps '.' the decimal point whatever locale
    // the game sets; strtod rounds correctly and underflows to zero.
    const double value = strtod_l(text, nullptr, CLocale());
    if (std::isinf(value)) {
      failure_ = rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig);
      return false;
    }
    lua_pushnumber(L_, value);
    return Place();
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    lua_pushlstring(L_, text, length);
    return Place();
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    lua_pushlstring(L_, text, length);
    return true;
  }
  bool StartObject() { return Open(false); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(true); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  struct Container {
    bool isArray;
    lua_Integer length;
  };

  bool Open(bool isArray) {
    if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      failure_ = TooDeepMessage();
      return false;
    }
    // Room for this table, a key and a value.
    luaL_checkstack(L_, 3, "JSON nesting");
    lua_newtable(L_);
    if (isArray) {
      lua_pushvalue(L_, arrayMetatable_);
      lua_setmetatable(L_, -2);
    }
    open_.push_back({isArray, 0});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return Place();
  }

  // Stores the value on top into the innermost open container; the root value stays put.
  bool Place() {
    if (open_.empty()) return true;
    Container& container = open_.back();
    if (container.isArray) {
      lua_rawseti(L_, -2, ++container.length);
    } else {
      lua_rawset(L_, -3);
    }
    return true;
  }

  lua_State* L_;
  int arrayMetatable_;
  std::vector<Container> open_;
  std::string failure_;
};

std::string Describe(std::size_t offset, const char* message) {
  return "offset " + std::to_string(offset) + ": " + message;
}

}  // namespace

Status DecodeJson(lua_State* L, std::string_view text) {
  const int base = lua_gettop(L);
  PushMarkerMetatable(L, JsonMark::kArray);
  LuaBuilder builder(L, base + 1);
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  // The iterative parser keeps its own stack, so hostile nesting cannot overflow ours.
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  // The reader takes a NUL byte for the end of input; anything after one is an error too.
  if (result && stream.Tell() == text.size()) {
    lua_replace(L, base + 1);
    return {};
  }
  lua_settop(L, base);
  if (!builder.Failure().empty()) {
    return Failure(Describe(result.Offset(), builder.Failure().c_str()));
  }
  if (result) {
    return Failure(Describe(
        stream.Tell(), rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular)));
  }
  return Failure(Describe(result.Offset(), rapidjson::GetParseError_En(result.Code())));
}

}  // namespace engine::lua
