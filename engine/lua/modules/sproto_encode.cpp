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

  std::string Struct(const SprotoType& type, int depth) {
    if (depth > kSprotoMaxDepth) throw SprotoError("sproto: structs nest too deeply");
    luaL_checkstack(L_, 6, "sproto encode");
    StructWriter writer;
    for (const SprotoField& field : type.fields) {
      lua_getfield(L_, -1, field.name.c_str());
      if (!lua_isnil(L_, -1)) Field(field, writer, depth);
      lua_pop(L_, 1);
    }
    return writer.Finish();
  }

 private:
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

  std::int64_t Integer(const SprotoField& field) {
    if (field.scale == 0) {
      int is_integer = 0;
      const lua_Integer value = lua_tointegerx(L_, -1, &is_integer);
      if (!is_integer) Fail(field, "expects an integer");
      return value;
    }
    if (!lua_isnumber(L_, -1)) Fail(field, "expects a number");
    const double scaled = lua_tonumber(L_, -1) * static_cast<double>(field.scale);
    if (!(scaled >= -0x1p63 && scaled < 0x1p63)) Fail(field, "is out of range");
    return std::llround(scaled);
  }

  bool Boolean(const SprotoField& field) {
    if (!lua_isboolean(L_, -1)) Fail(field, "expects a boolean");
    return lua_toboolean(L_, -1);
  }

  std::string_view String(const SprotoField& field) {
    if (!lua_isstring(L_, -1)) Fail(field, "expects a string");
    std::size_t size = 0;
    const char* text = lua_tolstring(L_, -1, &size);
    return {text, size};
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

  // A map goes out as the array of its values; each must carry its key field.
  std::string Map(const SprotoField& field, int depth) {
    const SprotoField& key = schema_.types[field.type].fields[field.key];
    std::string out;
    lua_pushnil(L_);
    while (lua_next(L_, -2) != 0) {
      if (!lua_istable(L_, -1)) Fail(field, "expects tables as map values");
      lua_getfield(L_, -1, key.name.c_str());
      if (lua_isnil(L_, -1)) Fail(field, "has a map value without its key field");
      lua_pop(L_, 1);
      AppendSized(out, Element(field, depth));
      lua_pop(L_, 1);
    }
    return out;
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
