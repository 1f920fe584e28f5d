/*
 * Exposes the content layer to Lua: locations and location maps, runtime data, operation handles,
 * text assets, sprites and atlases. AddContentLuaBindings registers BindContentTypes, which
 * describes the types to a Lua state through Binder. A handle's result can be of several kinds, so
 * it travels in a small wrapper whose Stack specialisation picks the Lua value when it is pushed.
 */
#include "engine/content/bind_content.h"

#include "engine/content/assets.h"
#include "engine/content/async_operation.h"
#include "engine/content/catalog_data.h"
#include "engine/content/location_stack.h"
#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"

namespace engine::lua {

namespace {

// A handle's result as Lua sees it: the engine object it produced, else its data when that is a
// text, a number, a flag, runtime data or a location map; nil otherwise.
struct HandleResult {
  AsyncOperationHandle handle;
};

}  // namespace

// A specialisation has to stand in a namespace enclosing its template, so the unnamed namespace is
// closed around it. It must also come before the binding of Result, the first code to push a
// HandleResult.
template <>
struct Stack<HandleResult> {
  static void Push(lua_State* L, const HandleResult& result) {
    // The object is tried first. While the operation runs, or after it has failed, Result is null
    // and Value is empty, so no branch matches and Lua gets nil.
    if (auto object = result.handle.Result())
      return Stack<std::shared_ptr<Object>>::Push(L, object);
    const std::any& value = result.handle.Value();
    // any_cast on a pointer gives null unless the stored type matches exactly: a plain int would
    // not match std::int64_t and would reach Lua as nil. A new kind of result therefore needs its
    // own branch here.
    if (const auto* text = std::any_cast<std::string>(&value)) return lua::Push(L, *text);
    if (const auto* number = std::any_cast<std::int64_t>(&value)) return lua::Push(L, *number);
    if (const auto* flag = std::any_cast<bool>(&value)) return lua::Push(L, *flag);
    if (const auto* data = std::any_cast<RuntimeData>(&value)) return lua::Push(L, *data);
    if (const auto* map = std::any_cast<std::shared_ptr<ResourceLocationMap>>(&value)) {
      return lua::Push(L, *map);
    }
    lua_pushnil(L);
  }
};

namespace {

void BindLocations(lua_State* L) {
  Binder(L)
      .ValueClass<LocationValue>("Engine.ResourceLocation")
      .Property("PrimaryKey", [](const LocationValue& self) { return self.location->PrimaryKey(); })
      .Property("InternalId", [](const LocationValue& self) { return self.location->InternalId(); })
      .Property("ProviderId", [](const LocationValue& self) { return self.location->ProviderId(); })
      .Property("ResourceType",
                [](const LocationValue& self) { return self.location->ResourceType(); })
      .Property("Dependencies",
                [](const LocationValue& self) { return self.location->Dependencies(); })
      .Property("HasDependencies",
                [](const LocationValue& self) { return self.location->HasDependencies(); })
      .Method("ToString", [](const LocationValue& self) { return self.location->ToString(); })
      .Metamethod("__eq", [](const LocationValue& a, const LocationValue& b) {
        return a.location == b.location;
      });
  Binder(L)
      .ValueClass<LocationMapValue>("Engine.ResourceLocationMap")
      .Property("LocatorId", [](const LocationMapValue& self) { return self.map->LocatorId(); })
      .Property("Keys", [](const LocationMapValue& self) {
        // Collects the keys without their locations. The list is built anew on each read, so a
        // script that loops over it should keep it in a local.
        std::vector<std::string> keys;
        for (const auto& [key, locations] : self.map->Locations()) keys.push_back(key);
        return keys;
      });
  Binder(L)
      .ValueClass<RuntimeData>("Engine.RuntimeData")
      .Property("CatalogLocations", [](const RuntimeData& self) { return self.catalogLocations; });
}

}  // namespace

// Result joins the C++ handle's Result and Value into one property. Lua compares userdata by
// identity unless __eq is defined, so __eq lets two copies of a handle compare equal. Release acts
// on the shared operation and so ends the copies held in C++ as well. A text asset's Length counts
// raw bytes, including a byte-order mark that Text leaves out: a mark followed by "return 1" has
// Length 11 but a text of 8 bytes.
void BindContentTypes(lua_State* L) {
  BindLocations(L);
  using Handle = AsyncOperationHandle;
  Binder(L)
      .Enum<AsyncOperationStatus>("Engine.AsyncOperationStatus",
                                  {{"None", AsyncOperationStatus::None},
                                   {"Succeeded", AsyncOperationStatus::Succeeded},
                                   {"Failed", AsyncOperationStatus::Failed}})
      .ValueClass<Handle>("Engine.AsyncOperationHandle")
      .Method("IsValid", &Handle::IsValid)
      .Property("IsDone", &Handle::IsDone)
      .Property("Status", &Handle::Status)
      .Property("Result", [](const Handle& self) { return HandleResult{self}; })
      .Property("PercentComplete", &Handle::PercentComplete)
      .Property("OperationException", &Handle::OperationException)
      .Method("Release", &Handle::Release)
      .Metamethod("__eq", [](const Handle& a, const Handle& b) { return a == b; });
  // Asset is not bound itself: a text asset is an object with text.
  Binder(L)
      .Class<TextAsset, Object>("Engine.TextAsset")
      .Property("Text", &TextAsset::Text)
      .Property("Length", [](const TextAsset& asset) { return asset.Bytes().size(); });
  // Sprites are found in their atlas by their asset keys.
  Binder(L).Class<Sprite, Object>("Engine.Sprite");
  Binder(L)
      .Class<SpriteAtlas, Object>("Engine.SpriteAtlas")
      .Property("Tag", &SpriteAtlas::Tag)
      .Property("SpriteCount", &SpriteAtlas::SpriteCount)
      .Method("GetSprite", [](const SpriteAtlas& atlas, std::string_view name) {
        return atlas.GetSprite(name);
      });
}

}  // namespace engine::lua

namespace engine {

// Needs no Lua state yet: BindContentTypes is only handed over here, under a name, after the
// engine's own bindings. The content classes name the engine's Object as their base, so keep that
// order.
void AddContentLuaBindings(lua::LuaBindings& bindings) {
  lua::AddEngineLuaBindings(bindings);
  bindings.Add("Engine.Content", lua::BindContentTypes);
}

}  // namespace engine
