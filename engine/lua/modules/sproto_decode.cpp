/*
 * Turns the bytes of a sproto struct into a Lua table, and builds tables of zero values for a
 * type. Decoding walks the wire fields in order, looks each tag up in the schema, pushes one Lua
 * value and stores it under the field's name; nested structs recurse through the same walk. The
 * steps share the Lua stack, so each must leave exactly one new value above the table being
 * filled. Mismatches found here are thrown as SprotoError.
 */
#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/lua/modules/sproto_codec.h"
#include "engine/lua/modules/sproto_wire.h"

namespace engine::lua {
namespace {

[[noreturn]] void Fail(const SprotoField& field, const char* what) {
  throw SprotoError("sproto: field '" + field.name + "' " + what);
}

std::string_view DataOf(const SprotoField& field, const WireField& wire) {
  if (wire.inlined) Fail(field, "needs a data part");
  return wire.data;
}

class Decoder {
 public:
  Decoder(lua_State* L, const SprotoSchema& schema) : L_(L), schema_(schema) {}

  // Fills the table on top of the stack.
  std::size_t Struct(const SprotoType& type, std::string_view bytes, int depth) {
    // The outermost struct is depth 0 and each nested one adds 1, so depth kSprotoMaxDepth itself
    // still decodes and the next level throws.
    if (depth > kSprotoMaxDepth) throw SprotoError("sproto: structs nest too deeply");
    // Reserved per level: a map field puts up to four values (map, element, key, value) above this
    // struct's table.
    luaL_checkstack(L_, 6, "sproto decode");
    StructReader reader(bytes);
    for (WireField wire; reader.Next(wire);) {
      const SprotoField* field = type.FindField(wire.tag);
      if (field == nullptr) continue;  // a field from a newer schema
      if (field->array) {
        Array(*field, DataOf(*field, wire), depth);
      } else {
        Value(*field, wire, depth);
      }
      // Value and Array leave one value on top; this pops it, so the struct's table is on top
      // again for the next field.
      lua_setfield(L_, -2, field->name.c_str());
    }
    return reader.Used();
  }

 private:
  void Value(const SprotoField& field, const WireField& wire, int depth) {
    switch (field.kind) {
      case SprotoKind::kInteger:
        Integer(field, wire.inlined ? wire.value : ReadInteger(wire.data));
        break;
      case SprotoKind::kBoolean:
        if (!wire.inlined) Fail(field, "must be held in its slot");
        lua_pushboolean(L_, wire.value != 0);
        break;
      case SprotoKind::kString:
        String(DataOf(field, wire));
        break;
      case SprotoKind::kDouble:
        Double(DataOf(field, wire));
        break;
      case SprotoKind::kStruct:
        Element(field, DataOf(field, wire), depth);
        break;
    }
  }

  void Integer(const SprotoField& field, std::int64_t value) {
    if (field.scale != 0) {
      // The wire holds the value times scale: with scale 100, a stored 13 becomes 0.13.
      lua_pushnumber(L_, static_cast<lua_Number>(value) / static_cast<lua_Number>(field.scale));
    } else {
      lua_pushinteger(L_, value);
    }
  }

  void String(std::string_view bytes) { lua_pushlstring(L_, bytes.data(), bytes.size()); }

  void Double(std::string_view bytes) { lua_pushnumber(L_, std::bit_cast<double>(ReadU64(bytes))); }

  void Element(const SprotoField& field, std::string_view bytes, int depth) {
    const SprotoType& type = schema_.types[field.type];
    lua_createtable(L_, 0, static_cast<int>(type.fields.size()));
    Struct(type, bytes, depth + 1);
  }

  void Array(const SprotoField& field, std::string_view data, int depth) {
    ByteReader reader(data);
    switch (field.kind) {
      case SprotoKind::kInteger:
      case SprotoKind::kDouble:
        return Numbers(field, reader);
      case SprotoKind::kBoolean:
        // Each boolean takes one byte, so the byte count is the element count; the cap keeps it
        // within the int that Lua takes.
        lua_createtable(L_, static_cast<int>(std::min<std::size_t>(data.size(), INT32_MAX)), 0);
        for (lua_Integer i = 1; reader.Remaining() > 0; ++i) {
          lua_pushboolean(L_, reader.U8() != 0);
          lua_rawseti(L_, -2, i);
        }
        return;
      case SprotoKind::kString:
        lua_newtable(L_);
        for (lua_Integer i = 1; reader.Remaining() > 0; ++i) {
          String(reader.Sized());
          lua_rawseti(L_, -2, i);
        }
        return;
      case SprotoKind::kStruct:
        return Structs(field, reader, depth);
    }
  }

  // After a leading element size (4 or 8 for integers, 8 for doubles); empty has none.
  void Numbers(const SprotoField& field, ByteReader& reader) {
    // An empty array has no size byte; using 8 lets it pass the check below with a count of 0.
    const std::size_t size = reader.Remaining() > 0 ? reader.U8() : 8;
    const bool valid = field.kind == SprotoKind::kDouble ? size == 8 : size == 4 || size == 8;
    // valid is tested first, so a size byte of 0 never reaches the modulo. With size 4, 12
    // remaining bytes give 3 elements, while 13 fail.
    if (!valid || reader.Remaining() % size != 0) Fail(field, "has a malformed array");
    const std::size_t count = reader.Remaining() / size;
    lua_createtable(L_, static_cast<int>(std::min<std::size_t>(count, INT32_MAX)), 0);
    for (lua_Integer i = 1; reader.Remaining() > 0; ++i) {
      const std::string_view bytes = reader.Take(size);
      if (field.kind == SprotoKind::kDouble) {
        Double(bytes);
      } else {
        Integer(field, ReadInteger(bytes));
      }
      lua_rawseti(L_, -2, i);
    }
  }

  // A map is keyed by each element's key field, and a key-value map holds the element's value
  // field rather than the element.
  void Structs(const SprotoField& field, ByteReader& reader, int depth) {
    const SprotoType& element = schema_.types[field.type];
    lua_newtable(L_);
    for (lua_Integer i = 1; reader.Remaining() > 0; ++i) {
      Element(field, reader.Sized(), depth);
      if (field.key < 0) {
        lua_rawseti(L_, -2, i);
        continue;
      }
      lua_getfield(L_, -1, element.fields[field.key].name.c_str());
      // lua_rawset raises on a nil key, so it is refused here with the field's name.
      if (lua_isnil(L_, -1)) Fail(field, "has a map element without its key");
      if (field.value >= 0) {
        lua_getfield(L_, -2, element.fields[field.value].name.c_str());
        // Drops the element from under its key and value. An absent value field is nil here, so
        // the key ends up with no entry.
        lua_remove(L_, -3);
      } else {
        lua_insert(L_, -2);
      }
      // When two elements share a key, the later one replaces the earlier.
      lua_rawset(L_, -3);
    }
  }

  lua_State* L_;
  const SprotoSchema& schema_;
};

// Pushes the zero value of a plain field; a struct has none.
bool PushZero(lua_State* L, const SprotoField& field) {
  // When this returns false nothing has been pushed, so the caller must not store a field.
  switch (field.kind) {
    case SprotoKind::kInteger:
      if (field.scale != 0) {
        lua_pushnumber(L, 0);
      } else {
        lua_pushinteger(L, 0);
      }
      return true;
    case SprotoKind::kBoolean:
      lua_pushboolean(L, false);
      return true;
    case SprotoKind::kString:
      lua_pushliteral(L, "");
      return true;
    case SprotoKind::kDouble:
      lua_pushnumber(L, 0);
      return true;
    case SprotoKind::kStruct:
      break;
  }
  return false;
}

}  // namespace

std::size_t DecodeSproto(lua_State* L, const SprotoSchema& schema, const SprotoType& type,
                         std::string_view bytes) {
  // The table to fill must already be on top of the stack, and it stays there.
  return Decoder(L, schema).Struct(type, bytes, 0);
}

void PushSprotoDefault(lua_State* L, const SprotoType& type) {
  lua_createtable(L, 0, static_cast<int>(type.fields.size()));
  for (const SprotoField& field : type.fields) {
    // Tested before the kind, so an array or map of structs gets an empty table while a single
    // struct field is left out.
    if (field.array) {
      lua_newtable(L);
    } else if (!PushZero(L, field)) {
      continue;
    }
    lua_setfield(L, -2, field.name.c_str());
  }
}

}  // namespace engine::lua
