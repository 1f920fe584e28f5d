#include "shell/luahost/bind_luahost.h"

#include "engine/lua/binding/binder.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/file_helper.h"
#include "shell/luahost/lua_manager.h"
#include "shell/luahost/referrer_stack.h"

namespace Common::Utils {

namespace {

void BindResManager(lua_State* L) {
  using R = ResManager;
  engine::lua::Binder(L)
      .Class<R>("Common.Utils.ResManager")
      .StaticProperty("Instance", [] { return &R::Instance(); })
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
                return self.ALoadAsync(path, referrer);
              })
      .Method("AInstantiateAsync", &R::AInstantiateAsync)
      .Method("OnUpdate", &R::OnUpdate)
      .Method("Reset", &R::Reset)
      .Method("AUnload",
              [](R& self, const Referrer& referrer, std::optional<bool> verbose) {
                self.AUnload(referrer, verbose.value_or(false));
              })
      .Method("AUnloadAll", &R::AUnloadAll)
      .Method("Release", &R::Release)
      .Method("AUnloadUnused", &R::AUnloadUnused);
}

void BindLuaManager(lua_State* L) {
  using M = LuaManager;
  engine::lua::Binder(L)
      .Class<M, engine::Behaviour>("Common.Utils.LuaManager")
      .StaticProperty("Instance", [] { return &M::Instance(); })
      .Method("SetDispathcLuaEventFunc", &M::SetDispathcLuaEventFunc)
      .Method("SafeDoString", &M::SafeDoString)
      .Method("UnloadModule", &M::UnloadModule)
      .Method("ReloadModule", &M::ReloadModule)
      .Method("ReloadMain", &M::ReloadMain)
      .Method("RestartLua",
              [](M& self, M::ProgressCallback progress) { self.RestartLua(std::move(progress)); });
}

void BindFileHelper(lua_State* L) {
  using F = FileHelper;
  engine::lua::Binder(L)
      .Class<F>("Common.Utils.FileHelper")
      .StaticMethod("FileExists", &F::FileExists)
      .StaticMethod("DirExists", &F::DirExists)
      .StaticMethod("GetFileNameFromUrl", &F::GetFileNameFromUrl)
      .StaticMethod("CheckFileDir", &F::CheckFileDir)
      .StaticMethod("SafeWriteAllBytes", &F::SafeWriteAllBytes)
      .StaticMethod("SafeWriteAllLines", &F::SafeWriteAllLines)
      .StaticMethod("SafeWriteAllText", &F::SafeWriteAllText)
      .StaticMethod("SafeReadAllBytes", &F::SafeReadAllBytes)
      .StaticMethod("SafeReadAllLines", &F::SafeReadAllLines)
      .StaticMethod("SafeReadAllText", &F::SafeReadAllText)
      .StaticMethod("SafeReadAllBase64", &F::SafeReadAllBase64)
      .StaticMethod("SafeClearDir", &F::SafeClearDir)
      .StaticMethod("SafeDeleteDir", &F::SafeDeleteDir)
      .StaticMethod("SafeDeleteFiles",
                    [](const std::string& folder, std::optional<std::string> pattern) {
                      return F::SafeDeleteFiles(folder, pattern.value_or("*.*"));
                    })
      .StaticMethod("SafeDeleteFile", &F::SafeDeleteFile)
      .StaticMethod("SafeRenameFile", &F::SafeRenameFile)
      .StaticMethod("SafeCopyFile", &F::SafeCopyFile)
      .StaticMethod(
          "SafeCopyDir",
          [](const std::string& from, const std::string& to, std::optional<std::string> pattern) {
            return F::SafeCopyDir(from, to, pattern.value_or("*.*"));
          })
      .StaticMethod("GetFilesCount", &F::GetFilesCount);
}

}  // namespace

void BindLuaHost(lua_State* L) {
  BindResManager(L);
  BindLuaManager(L);
  BindFileHelper(L);
  BindGameDefine(L);
  BindHTTPManager(L);
}

}  // namespace Common::Utils
