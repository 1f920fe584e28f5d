#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/lua/modules/sproto_codec.h"
#include "engine/lua/modules/sproto_wire.h"

namespace engine::lua {
namespace {

[[noreturn]] void Fail(const SprotoField& field, const char* what) {
  throw SprotoError("sproto: field '" + field.name + "' " + what);
}

// Works on the value on top of the Lua stack throughout.
class Encoder {
 public:
  Encoder(lua_State* L, const SprotoSchema& schema) : L_(L), schema_(schema) {}

  // The struct's fields read by name from the value on top.
  std::string Struct(const SprotoType& type, int depth) {
    return Fields(type, depth,
                  [&](const SprotoField& field) { lua_getfield(L_, -1, field.name.c_str()); });
  }

 private:
  // Writes each field whose value `push` puts on the stack, unless that value is nil.
  template <typename Push>
  std::string Fields(const SprotoType& type, int depth, Push push) {
    if (depth > kSprotoMaxDepth) throw SprotoError("sproto: structs nest too deeply");
    luaL_checkstack(L_, 8, "sproto encode");
    StructWriter writer;
    for (const SprotoField& field : type.fields) {
      push(field);
      if (!lua_isnil(L_, -1)) Field(field, writer, depth);
      lua_pop(L_, 1);
    }
    return writer.Finish();
  }

  void Field(const SprotoField& field, StructWriter& writer, int depth) {
    if (field.array) {
      if (!lua_istable(L_, -1)) Fail(field, "expects a table");
      writer.Data(field.tag, field.key >= 0 ? Map(field, depth) : Array(field, depth));
      return;
    }
    switch (field.kind) {
      case SprotoKind::kInteger:
        writer.Integer(field.tag, Integer(field));
        break;
      case SprotoKind::kBoolean:
        writer.Boolean(field.tag, Boolean(field));
        break;
      case SprotoKind::kString:
        writer.Data(field.tag, String(field));
        break;
      case SprotoKind::kDouble:
        writer.Data(field.tag, Double(field));
        break;
      case SprotoKind::kStruct:
        writer.Data(field.tag, Element(field, depth));
        break;
    }
  }

  // A float for a plain integer is truncated toward zero; a fixed-point value is rounded.
  std::int64_t Integer(const SprotoField& field) {
    if (field.scale == 0) {
      int is_integer = 0;
      const lua_Integer value = lua_tointegerx(L_, -1, &is_integer);
      if (is_integer) return value;
    }
    if (!lua_isnumber(L_, -1)) {
      Fail(field, field.scale == 0 ? "expects an integer" : "expects a number");
    }
    const double number = lua_tonumber(L_, -1);
    const double whole = field.scale == 0 ? std::trunc(number)
                                          : std::round(number * static_cast<double>(field.scale));
    if (!(whole >= -0x1p63 && whole < 0x1p63)) Fail(field, "is out of range");
    return static_cast<std::int64_t>(whole);
  }

  bool Boolean(const SprotoField&) { return lua_toboolean(L_, -1); }

  // A number or a value with __tostring is replaced on the stack by its text.
  std::string_view String(const SprotoField& field) {
    const int type = lua_type(L_, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER && !HasToString()) {
      Fail(field, "expects a string");
    }
    if (type != LUA_TSTRING) {
      luaL_tolstring(L_, -1, nullptr);
      lua_replace(L_, -2);
    }
    std::size_t size = 0;
    const char* text = lua_tolstring(L_, -1, &size);
    return {text, size};
  }

  bool HasToString() {
    if (luaL_getmetafield(L_, -1, "__tostring") == LUA_TNIL) return false;
    lua_pop(L_, 1);
    return true;
  }

  std::string Double(const SprotoField& field) {
    if (!lua_isnumber(L_, -1)) Fail(field, "expects a number");
    std::string bytes;
    AppendU64(bytes, std::bit_cast<std::uint64_t>(static_cast<double>(lua_tonumber(L_, -1))));
    return bytes;
  }

  std::string Element(const SprotoField& field, int depth) {
    if (!lua_istable(L_, -1)) Fail(field, "expects a table");
    return Struct(schema_.types[field.type], depth + 1);
  }

  std::string Array(const SprotoField& field, int depth) {
    const lua_Unsigned size = lua_rawlen(L_, -1);
    std::vector<std::int64_t> integers;
    std::string out;
    for (lua_Unsigned i = 1; i <= size; ++i) {
      lua_rawgeti(L_, -1, static_cast<lua_Integer>(i));
      if (lua_isnil(L_, -1)) Fail(field, "has a hole in its array");
      ArrayElement(field, depth, integers, out);
      lua_pop(L_, 1);
    }
    return field.kind == SprotoKind::kInteger ? IntegerArray(integers) : out;
  }

  void ArrayElement(const SprotoField& field, int depth, std::vector<std::int64_t>& integers,
                    std::string& out) {
    switch (field.kind) {
      case SprotoKind::kInteger:
        integers.push_back(Integer(field));
        break;
      case SprotoKind::kBoolean:
        out.push_back(Boolean(field) ? 1 : 0);
        break;
      case SprotoKind::kString:
        AppendSized(out, String(field));
        break;
      case SprotoKind::kStruct:
        AppendSized(out, Element(field, depth));
        break;
      case SprotoKind::kDouble:
        // A non-empty double array starts with the element size, as integer arrays do.
        if (out.empty()) out.push_back(8);
        out += Double(field);
        break;
    }
  }

  // Elements take 4 bytes each when all fit, else 8; the first byte says which.
  static std::string IntegerArray(const std::vector<std::int64_t>& values) {
    if (values.empty()) return {};
    bool narrow = true;
    for (std::int64_t value : values) narrow = narrow && FitsInt32(value);
    std::string out(1, narrow ? 4 : 8);
    for (std::int64_t value : values) {
      if (narrow)
        AppendU32(out, static_cast<std::uint32_t>(value));
      else
        AppendU64(out, static_cast<std::uint64_t>(value));
    }
    return out;
  }

  // A map goes out as the array of its elements, in the order pairs gives (so a proxy's
  // __pairs is honoured). An indexed map's values are the elements, each carrying its key
  // field; a key-value map's pairs become elements of their key and value.
  std::string Map(const SprotoField& field, int depth) {
    const SprotoType& element = schema_.types[field.type];
    std::string out;
    Pairs([&] {
      if (field.value >= 0) {
        AppendSized(out, Pair(element, field, depth + 1));
        return;
      }
      if (!lua_istable(L_, -1)) Fail(field, "expects tables as map values");
      lua_getfield(L_, -1, element.fields[field.key].name.c_str());
      if (lua_isnil(L_, -1)) Fail(field, "has a map value without its key field");
      lua_pop(L_, 1);
      AppendSized(out, Element(field, depth));
    });
    return out;
  }

  // The element of the key and value on top (the value above the key).
  std::string Pair(const SprotoType& element, const SprotoField& field, int depth) {
    const int key = lua_absindex(L_, -2);
    const int value = key + 1;
    const SprotoField* key_field = &element.fields[field.key];
    return Fields(element, depth,
                  [&](const SprotoField& f) { lua_pushvalue(L_, &f == key_field ? key : value); });
  }

  // Calls visit with each key and value of the table on top pushed above it, as pairs walks
  // them: through __pairs when the table has one.
  template <typename Visit>
  void Pairs(Visit visit) {
    if (luaL_getmetafield(L_, -1, "__pairs") == LUA_TNIL) {
      lua_pushnil(L_);
      while (lua_next(L_, -2) != 0) {
        visit();
        lua_pop(L_, 1);
      }
      return;
    }
    lua_pushvalue(L_, -2);
    lua_call(L_, 1, 3);  // iterator, state, control
    for (;;) {
      lua_pushvalue(L_, -3);
      lua_pushvalue(L_, -3);
      lua_pushvalue(L_, -3);
      lua_call(L_, 2, 2);
      if (lua_isnil(L_, -2)) break;
      lua_copy(L_, -2, -3);
      visit();
      lua_pop(L_, 2);
    }
    lua_pop(L_, 5);
  }

  lua_State* L_;
  const SprotoSchema& schema_;
};

}  // namespace

std::string EncodeSproto(lua_State* L, const SprotoSchema& schema, const SprotoType& type,
                         int index) {
  lua_pushvalue(L, index);
  std::string message = Encoder(L, schema).Struct(type, 0);
  lua_pop(L, 1);
  return message;
}
}  // namespace engine::lua
