/*
 * Exposes schemas and message coding to Lua as the table that OpenSprotoCore returns. Lua holds
 * two kinds of userdata: one owns a shared pointer to a constant schema, the other pairs such a
 * pointer with one type inside it. A call checks its arguments, hands schema, type and bytes to
 * the codec or packer, and pushes the result. Schemas pass between Lua states through
 * mutex-guarded slots, which hold further shared pointers to them.
 */
#include "engine/lua/modules/sproto_core.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "engine/lua/lua_runtime.h"
#include "engine/lua/modules/sproto_codec.h"
#include "engine/lua/modules/sproto_pack.h"
#include "engine/lua/modules/sproto_schema.h"

namespace engine::lua {
namespace {

using SchemaPtr = std::shared_ptr<const SprotoSchema>;

constexpr const char* kProtoMeta = "engine.sproto.schema";
constexpr const char* kTypeMeta = "engine.sproto.type";
constexpr lua_Integer kSlotCount = 16;

// `type` points into `*schema`, so it may be followed only while `schema` is set; ReleaseType
// clears the owner alone, and CheckType tests for that.
struct TypeHandle {
  SchemaPtr schema;
  const SprotoType* type = nullptr;
};

// The one process-wide table: saveproto/loadproto exist to hand a schema to other Lua states,
// which may run on other threads.
struct SharedSlots {
  std::mutex mutex;
  // A filled slot is an owner too: the schema outlives the state that saved it, until another save
  // replaces it.
  std::array<SchemaPtr, kSlotCount> schemas;
};

SharedSlots& Slots() {
  static SharedSlots slots;
  return slots;
}

// Finalisers reset rather than destroy: another finaliser of the same cycle (a front-end's
// __gc calling deleteproto) may still reach the userdata, and must find it empty.
template <typename T>
T& NewUserdata(lua_State* L, const char* meta, T value) {
  // Lua frees this memory without running a destructor, so a T that owns something depends on the
  // __gc of its metatable to let go.
  T* slot = new (lua_newuserdatauv(L, sizeof(T), 0)) T(std::move(value));
  luaL_setmetatable(L, meta);
  return *slot;
}

// Returns the owning pointer itself, which may be empty, so that DeleteProto can clear it and a
// second delete does nothing.
SchemaPtr& ProtoArg(lua_State* L, int index) {
  return *static_cast<SchemaPtr*>(luaL_checkudata(L, index, kProtoMeta));
}

const SprotoSchema& CheckProto(lua_State* L, int index) {
  const SchemaPtr& schema = ProtoArg(L, index);
  if (!schema) luaL_error(L, "sproto: the schema was deleted");
  return *schema;
}

// A negative `type` is how a protocol marks a request or response it does not have; it becomes
// nil.
void PushType(lua_State* L, int index, int type) {
  if (type < 0) {
    lua_pushnil(L);
    return;
  }
  const SchemaPtr& schema = ProtoArg(L, index);
  NewUserdata(L, kTypeMeta, TypeHandle{schema, &schema->types[type]});
}

// Null for the message of "response nil".
const TypeHandle* CheckType(lua_State* L, int index) {
  if (lua_islightuserdata(L, index) && lua_touserdata(L, index) == nullptr) return nullptr;
  const auto* handle = static_cast<const TypeHandle*>(luaL_checkudata(L, index, kTypeMeta));
  if (!handle->schema) luaL_error(L, "sproto: the type was released");
  return handle;
}

// A message is a string, or a light userdata and its size; `next` is the argument after it.
std::string_view BlobArg(lua_State* L, int index, int& next) {
  if (lua_type(L, index) != LUA_TLIGHTUSERDATA) {
    std::size_t size = 0;
    const char* data = luaL_checklstring(L, index, &size);
    next = index + 1;
    return {data, size};
  }
  const char* data = static_cast<const char*>(lua_touserdata(L, index));
  const lua_Integer size = luaL_checkinteger(L, index + 1);
  // A null pointer passes only with size 0, as an empty message.
  luaL_argcheck(L, size >= 0 && (data != nullptr || size == 0), index + 1, "bad size");
  next = index + 2;
  return {data, static_cast<std::size_t>(size)};
}

void PushString(lua_State* L, const std::string& bytes) {
  lua_pushlstring(L, bytes.data(), bytes.size());
}

// Accepts 0 to 15, comparing as lua_Integer so that the cast to int cannot wrap a large number
// into range.
int SlotArg(lua_State* L, int index) {
  const lua_Integer slot = luaL_checkinteger(L, index);
  luaL_argcheck(L, slot >= 0 && slot < kSlotCount, index, "no such slot");
  return static_cast<int>(slot);
}

int NewProto(lua_State* L) {
  std::size_t size = 0;
  const char* bytes = luaL_checklstring(L, 1, &size);
  NewUserdata(L, kProtoMeta, LoadSprotoSchema({bytes, size}));
  return 1;
}

int DeleteProto(lua_State* L) {
  ProtoArg(L, 1).reset();
  return 0;
}

int ReleaseType(lua_State* L) {
  static_cast<TypeHandle*>(luaL_checkudata(L, 1, kTypeMeta))->schema.reset();
  return 0;
}

// Prints through the state's own print, so that hosts that redirect it see the dump.
int DumpProto(lua_State* L) {
  std::string text = DumpSprotoSchema(CheckProto(L, 1));
  // print ends the line itself, so the last character of the dump is dropped.
  text.pop_back();
  lua_getglobal(L, "print");
  PushString(L, text);
  lua_call(L, 1, 0);
  return 0;
}

int QueryType(lua_State* L) {
  const SprotoSchema& schema = CheckProto(L, 1);
  const char* name = luaL_checkstring(L, 2);
  auto found = schema.type_by_name.find(name);
  if (found == schema.type_by_name.end()) return luaL_error(L, "sproto: no type '%s'", name);
  PushType(L, 1, found->second);
  return 1;
}

// No table encodes the struct with no fields set.
int Encode(lua_State* L) {
  const TypeHandle* handle = CheckType(L, 1);
  if (lua_isnoneornil(L, 2)) {
    // Drops an explicit nil, so that the new table lands at index 2 just as it does when the
    // argument is missing.
    lua_settop(L, 1);
    lua_newtable(L);
  }
  luaL_checktype(L, 2, LUA_TTABLE);
  PushString(L, handle != nullptr ? EncodeSproto(L, *handle->schema, *handle->type, 2) : "");
  return 1;
}

int Decode(lua_State* L) {
  const TypeHandle* handle = CheckType(L, 1);
  int next = 0;
  const std::string_view bytes = BlobArg(L, 2, next);
  if (handle == nullptr) return 0;
  // After a string `next` is 3, after a pointer and size it is 4; the chosen table must be on top
  // for DecodeSproto.
  if (lua_istable(L, next)) {
    lua_pushvalue(L, next);
  } else {
    lua_newtable(L);
  }
  const std::size_t used = DecodeSproto(L, *handle->schema, *handle->type, bytes);
  lua_pushinteger(L, static_cast<lua_Integer>(used));
  return 2;
}

int Pack(lua_State* L) {
  int next = 0;
  PushString(L, SprotoPack(BlobArg(L, 1, next)));
  return 1;
}

int Unpack(lua_State* L) {
  int next = 0;
  PushString(L, SprotoUnpack(BlobArg(L, 1, next)));
  return 1;
}

// On success leaves the counterpart of argument 2 on the stack, the first of Protocol's three
// results, and on failure nothing. Only a real number counts as a tag: the string "1" is looked up
// as a name.
const SprotoProtocol* FindProtocol(lua_State* L, const SprotoSchema& schema) {
  if (lua_type(L, 2) == LUA_TNUMBER) {
    auto found = schema.protocol_by_tag.find(luaL_checkinteger(L, 2));
    if (found == schema.protocol_by_tag.end()) return nullptr;
    lua_pushstring(L, schema.protocols[found->second].name.c_str());
    return &schema.protocols[found->second];
  }
  auto found = schema.protocol_by_name.find(luaL_checkstring(L, 2));
  if (found == schema.protocol_by_name.end()) return nullptr;
  lua_pushinteger(L, schema.protocols[found->second].tag);
  return &schema.protocols[found->second];
}

// Returns the other of name and tag, then the request and response types.
int Protocol(lua_State* L) {
  const SprotoProtocol* protocol = FindProtocol(L, CheckProto(L, 1));
  if (protocol == nullptr) return 0;
  PushType(L, 1, protocol->request);
  if (protocol->response < 0 && protocol->confirm) {
    lua_pushlightuserdata(L, nullptr);
  } else {
    PushType(L, 1, protocol->response);
  }
  return 3;
}

int SaveProto(lua_State* L) {
  CheckProto(L, 1);
  // Both argument checks come before the lock, since a Lua error raised under it could leave the
  // mutex held.
  const int slot = SlotArg(L, 2);
  SharedSlots& slots = Slots();
  std::lock_guard lock(slots.mutex);
  slots.schemas[slot] = ProtoArg(L, 1);
  return 0;
}

int LoadProto(lua_State* L) {
  const int slot = SlotArg(L, 1);
  SchemaPtr schema;
  {
    // Only the copy happens under the lock; the error and the userdata allocation below can both
    // raise, so they come after its release.
    SharedSlots& slots = Slots();
    std::lock_guard lock(slots.mutex);
    schema = slots.schemas[slot];
  }
  if (!schema) return luaL_error(L, "sproto: slot %d holds no schema", slot);
  NewUserdata(L, kProtoMeta, std::move(schema));
  return 1;
}

int Default(lua_State* L) {
  const TypeHandle* handle = CheckType(L, 1);
  if (handle == nullptr) return 0;
  PushSprotoDefault(L, *handle->type);
  return 1;
}

void NewMetatable(lua_State* L, const char* name, lua_CFunction gc) {
  luaL_newmetatable(L, name);
  lua_pushcfunction(L, gc);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);
}

}  // namespace

int OpenSprotoCore(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"newproto", Protected<NewProto>},
      {"deleteproto", Protected<DeleteProto>},
      {"dumpproto", Protected<DumpProto>},
      {"querytype", Protected<QueryType>},
      {"encode", Protected<Encode>},
      {"decode", Protected<Decode>},
      {"pack", Protected<Pack>},
      {"unpack", Protected<Unpack>},
      {"protocol", Protected<Protocol>},
      {"saveproto", Protected<SaveProto>},
      {"loadproto", Protected<LoadProto>},
      {"default", Protected<Default>},
      {nullptr, nullptr},
  };
  // The metatables need __gc before any userdata gets one, because Lua marks an object for
  // finalisation only if the field is there when the metatable is set.
  NewMetatable(L, kProtoMeta, DeleteProto);
  NewMetatable(L, kTypeMeta, ReleaseType);
  luaL_newlib(L, kFunctions);
  return 1;
}

}  // namespace engine::lua
