#include "engine/content/bind_content.h"

#include "engine/content/assets.h"
#include "engine/content/async_operation.h"
#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"

namespace engine::lua {

void BindContentTypes(lua_State* L) {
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
      .Property("Result", &Handle::Result)
      .Property("PercentComplete", &Handle::PercentComplete)
      .Property("OperationException", &Handle::OperationException)
      .Method("Release", &Handle::Release)
      .Metamethod("__eq", [](const Handle& a, const Handle& b) { return a == b; });
  // Asset is not bound itself: a text asset is an object with text.
  Binder(L)
      .Class<TextAsset, Object>("Engine.TextAsset")
      .Property("Text", &TextAsset::Text)
      .Property("Length", [](const TextAsset& asset) { return asset.Bytes().size(); });
}

}  // namespace engine::lua

namespace engine {

void AddContentLuaBindings(lua::LuaBindings& bindings) {
  lua::AddEngineLuaBindings(bindings);
  bindings.Add("Engine.Content", lua::BindContentTypes);
}

}  // namespace engine
