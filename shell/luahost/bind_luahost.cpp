/*
 * Assembles the Lua host layer: one function registers each published class by path, and two more
 * describe ResManager and LuaManager to the binder. AddLuaHostBindings adds the engine groups
 * first and this layer's classes after them, pairing each path with a function that receives the
 * Lua state. BindResManager spreads a large class over several helpers that share one binder.
 * Lambdas stand in where C++ has overloads or where Lua may omit an argument.
 */
#include "shell/luahost/bind_luahost.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/lua/binding/binder.h"
#include "engine/media/bind_media.h"
#include "engine/physics/bind_physics.h"
#include "engine/ui/bind_ui.h"
#include "engine/web/bind_web.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/lua_event_stack.h"
#include "shell/luahost/lua_manager.h"
#include "shell/luahost/object_extend.h"
#include "shell/luahost/referrer_stack.h"

namespace Common::Utils {

// The order of registration is kept in the list of names, and the tests check it: the engine's web
// and UI entries come before FileHelper, and LuaManager is last. Put a new entry of this layer
// between those ends.
void AddLuaHostBindings(engine::lua::LuaBindings& bindings) {
  engine::AddWebLuaBindings(bindings);
  engine::AddUiLuaBindings(bindings);
  engine::AddPhysicsLuaBindings(bindings);
  engine::AddMediaLuaBindings(bindings);
  bindings.Add("Common.Utils.FileHelper", BindFileHelper);
  bindings.Add("Common.Utils.TimeHelper", BindTimeHelper);
  bindings.Add("Common.Utils.ExceptionManager", BindExceptionManager);
  bindings.Add("Common.Utils.MaterialUtil", BindMaterialUtil);
  bindings.Add("Common.Utils.SceneHelper", BindSceneHelper);
  bindings.Add("AribicSetScaleX", BindAribicSetScaleX);
  bindings.Add("Game.GameDefine", BindGameDefine);
  bindings.Add("Common.Utils.ResManager", BindResManager);
  bindings.Add("Common.Utils.HTTPManager", BindHTTPManager);
  // This entry also adds a method to Engine.SceneObject, a class of the engine, so it belongs
  // after the engine groups.
  bindings.Add("Common.Extend.ObjectExtend", Common::Extend::BindObjectExtend);
  bindings.Add("Common.Utils.LuaManager", BindLuaManager);
}

void BindResManager(lua_State* L) {
  using R = ResManager;
  // The variable lets the five helpers at the end add their methods to this same class. Instance
  // gives the binder the singleton's address, not a new manager.
  auto binder = engine::lua::Binder(L).Class<R>("Common.Utils.ResManager");
  binder.StaticProperty("Instance", [] { return &R::Instance(); })
      .Method("LuaAPI_ALoadSync", &R::LuaAPI_ALoadSync)
      .Method("LuaAPI_AInstantiateSync", &R::LuaAPI_AInstantiateSync)
      .Method("LuaAPI_AInstantiateObjectSync", &R::LuaAPI_AInstantiateObjectSync)
      .Method("LuaAPI_AInstantiateObjectASync", &R::LuaAPI_AInstantiateObjectASync)
      .Method("AInstantiateObjectAsync", &R::AInstantiateObjectAsync)
      .Method("ALoadAsync",
              [](R& self, const std::string& path, const Referrer& referrer,
                 HandleCallback callBack) { self.ALoadAsync(path, referrer, std::move(callBack)); })
      .Method("ALoadAsync",
              [](R& self, const std::string& path, const Referrer& referrer) {
                // Without a callback the caller gets the handle back. The three-argument form
                // above returns nothing and reports through callBack.
                return self.ALoadAsync(path, referrer);
              })
      .Method("AInstantiateAsync", &R::AInstantiateAsync)
      // The record overload is the manager's own: records are not visible to Lua.
      .Method("CreateReference",
              [](R& self, const engine::AsyncOperationHandle& handle, const Referrer& referrer) {
                // The lambda selects the overload that takes a handle and a referrer; a plain
                // member address would be ambiguous.
                self.CreateReference(handle, referrer);
              })
      .Method("OnUpdate", &R::OnUpdate)
      .Method("Reset", &R::Reset)
      .Method("AUnload",
              [](R& self, const Referrer& referrer, std::optional<bool> verbose) {
                // Leaving out verbose in Lua means false.
                self.AUnload(referrer, verbose.value_or(false));
              })
      .Method("AUnloadAll", &R::AUnloadAll)
      .Method("Release", &R::Release)
      .Method("AUnloadUnused", &R::AUnloadUnused);
  AddResManagerCatalogMethods(binder);
  AddResManagerSyncMethods(binder);
  AddResManagerAtlasMethods(binder);
  AddResManagerSceneMethods(binder);
  AddResManagerLegacyMethods(binder);
}

void BindLuaManager(lua_State* L) {
  using M = LuaManager;
  // RestartLua is bound twice, and the forms differ in their first parameter: a progress callback,
  // or the list text with an optional callback after it. Dispose in Lua maps to DisposeFromLua.
  engine::lua::Binder(L)
      .Class<M, engine::Behaviour>("Common.Utils.LuaManager")
      .StaticProperty("Instance", [] { return &M::Instance(); })
      .Method("SetDispathcLuaEventFunc", &M::SetDispathcLuaEventFunc)
      .Method("DispathcLuaEvent", &M::DispathcLuaEvent)
      .Method("SafeDoString", &M::SafeDoString)
      .Method("UnloadModule", &M::UnloadModule)
      .Method("ReloadModule", &M::ReloadModule)
      .Method("ReloadMain", &M::ReloadMain)
      .Method("RestartLua",
              [](M& self, M::ProgressCallback progress) { self.RestartLua(std::move(progress)); })
      // The preload routine itself, run on the host.
      .Method("RestartLua",
              [](M& self, std::string listText, std::optional<M::ProgressCallback> progress) {
                // RestartLua returns a routine here, which does its work once StartRoutine runs it
                // on the manager. The list text is moved into it, and an omitted progress callback
                // becomes nullptr.
                self.StartRoutine(
                    self.RestartLua(std::move(listText), std::move(progress).value_or(nullptr)));
              })
      .Method("Dispose", &M::DisposeFromLua);
}

}  // namespace Common::Utils
