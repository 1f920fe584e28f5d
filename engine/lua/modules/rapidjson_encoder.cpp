#include "engine/lua/modules/rapidjson_encoder.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::lua {
namespace {

class EncodeError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The writer reserves 6 bytes per input byte in 32-bit arithmetic; longer strings would wrap.
constexpr std::size_t kMaxStringBytes = (std::numeric_limits<rapidjson::SizeType>::max() - 2) / 6;

rapidjson::SizeType CheckedLength(std::size_t length) {
  if (length > kMaxStringBytes) throw EncodeError("string too long to encode");
  return static_cast<rapidjson::SizeType>(length);
}

bool IsEmpty(lua_State* L, int index) {
  lua_pushnil(L);
  if (lua_next(L, index) == 0) return true;
  lua_pop(L, 2);
  return false;
}

// n when the table's keys are exactly 1..n, otherwise 0.
lua_Integer SequenceLength(lua_State* L, int index) {
  lua_Integer count = 0;
  lua_Integer largest = 0;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    lua_pop(L, 1);
    if (!lua_isinteger(L, -1) || lua_tointeger(L, -1) < 1) {
      lua_pop(L, 1);
      return 0;
    }
    largest = std::max(largest, lua_tointeger(L, -1));
    ++count;
  }
  return largest == count ? count : 0;
}

// The member name a key gives: a string as it is, an integer in decimal, nothing otherwise.
std::optional<std::string> MemberName(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
  }
  if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
  return std::nullopt;
}

struct Member {
  std::string name;
  lua_Integer slot;  // where the value waits in the scratch table
};

template <typename Writer>
class Encoder {
 public:
  Encoder(lua_State* L, Writer& writer, const EncodeOptions& options)
      : L_(L), writer_(writer), options_(options) {}

  void Value(int index, int depth) {
    switch (lua_type(L_, index)) {
      case LUA_TNIL:
        writer_.Null();
        return;
      case LUA_TBOOLEAN:
        writer_.Bool(lua_toboolean(L_, index));
        return;
      case LUA_TNUMBER:
        Number(index);
        return;
      case LUA_TSTRING:
        String(index);
        return;
      case LUA_TTABLE:
        Table(index, depth + 1);
        return;
      case LUA_TFUNCTION:
        if (!IsJsonNull(L_, index)) break;
        writer_.Null();
        return;
    }
    throw EncodeError(std::string("cannot encode a ") + luaL_typename(L_, index));
  }

 private:
  void Number(int index) {
    if (lua_isinteger(L_, index)) {
      writer_.Int64(static_cast<std::int64_t>(lua_tointeger(L_, index)));
      return;
    }
    const double value = lua_tonumber(L_, index);
    if (!std::isfinite(value)) throw EncodeError("cannot encode NaN or infinity");
    double whole = 0;
    if (std::modf(value, &whole) == 0 && value >= -0x1p63 && value < 0x1p63) {
      writer_.Int64(static_cast<std::int64_t>(value));
    } else {
      writer_.Double(value);
    }
  }

  void String(int index) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L_, index, &length);
    writer_.String(text, CheckedLength(length));
  }

  void Table(int index, int depth) {
    const void* table = lua_topointer(L_, index);
    if (std::find(open_.begin(), open_.end(), table) != open_.end()) {
      throw EncodeError("circular reference");
    }
    if (depth > options_.maxDepth) throw EncodeError(TooDeepMessage(options_.maxDepth));
    open_.push_back(table);
    Contents(index, depth);
    open_.pop_back();
  }

  void Contents(int index, int depth) {
    // Room for a key, a value and a scratch table at this level.
    luaL_checkstack(L_, 3, "JSON nesting");
    switch (MarkOf(L_, index)) {
      case JsonMark::kArray:
        Array(index, static_cast<lua_Integer>(lua_rawlen(L_, index)), depth);
        return;
      case JsonMark::kObject:
        Object(index, depth);
        return;
      case JsonMark::kNone:
        break;
    }
    const lua_Integer length = SequenceLength(L_, index);
    if (length > 0 || (options_.emptyTableAsArray && IsEmpty(L_, index))) {
      Array(index, length, depth);
    } else {
      Object(index, depth);
    }
  }

  void Array(int index, lua_Integer length, int depth) {
    writer_.StartArray();
    for (lua_Integer i = 1; i <= length; ++i) {
      lua_rawgeti(L_, index, i);
      Value(lua_gettop(L_), depth);
      lua_pop(L_, 1);
    }
    writer_.EndArray();
  }

  // Members are gathered first, their values parked in a scratch table, so that names can be
  // sorted and an integer key that clashes with a string key is caught.
  void Object(int index, int depth) {
    lua_newtable(L_);
    const int scratch = lua_gettop(L_);
    bool hasIntegerKeys = false;
    std::vector<Member> members = GatherMembers(index, scratch, hasIntegerKeys);
    // Sorting also puts an integer key next to a string key of the same name.
    if (options_.sortKeys || hasIntegerKeys) {
      std::sort(members.begin(), members.end(),
                [](const Member& a, const Member& b) { return a.name < b.name; });
    }
    if (hasIntegerKeys) RejectClashes(members);
    writer_.StartObject();
    for (const Member& member : members) {
      writer_.Key(member.name.data(), CheckedLength(member.name.size()));
      lua_rawgeti(L_, scratch, member.slot);
      Value(lua_gettop(L_), depth);
      lua_pop(L_, 1);
    }
    writer_.EndObject();
    lua_pop(L_, 1);
  }

  std::vector<Member> GatherMembers(int index, int scratch, bool& hasIntegerKeys) {
    std::vector<Member> members;
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
      std::optional<std::string> name = MemberName(L_, -2);
      if (!name) {
        lua_pop(L_, 1);
        continue;
      }
      hasIntegerKeys = hasIntegerKeys || lua_type(L_, -2) == LUA_TNUMBER;
      members.push_back({std::move(*name), static_cast<lua_Integer>(members.size()) + 1});
      lua_rawseti(L_, scratch, members.back().slot);
    }
    return members;
  }

  static void RejectClashes(const std::vector<Member>& sorted) {
    const auto clash =
        std::adjacent_find(sorted.begin(), sorted.end(),
                           [](const Member& a, const Member& b) { return a.name == b.name; });
    if (clash != sorted.end()) throw EncodeError("duplicate key \"" + clash->name + "\"");
  }

  lua_State* L_;
  Writer& writer_;
  const EncodeOptions& options_;
  // The tables being written, outermost first: meeting one of them again is a cycle.
  std::vector<const void*> open_;
};

template <typename Writer>
void Write(lua_State* L, int index, const EncodeOptions& options, rapidjson::StringBuffer& buffer) {
  Writer writer(buffer);
  Encoder<Writer>(L, writer, options).Value(index, 0);
}

}  // namespace

Expected<std::string> EncodeJson(lua_State* L, int index, const EncodeOptions& options) {
  index = lua_absindex(L, index);
  const int top = lua_gettop(L);
  rapidjson::StringBuffer buffer;
  try {
    if (options.pretty) {
      Write<rapidjson::PrettyWriter<rapidjson::StringBuffer>>(L, index, options, buffer);
    } else {
      Write<rapidjson::Writer<rapidjson::StringBuffer>>(L, index, options, buffer);
    }
  } catch (const EncodeError& e) {
    lua_settop(L, top);
    return Failure(e.what());
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace engine::lua
