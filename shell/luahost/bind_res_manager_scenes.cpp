// The resource manager's scene loads and unloads for Lua; load modes cross as integers
// (Single 0, Additive 1).
#include <optional>
#include <string>
#include <utility>

#include "shell/content/res_manager.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

void AddResManagerSceneMethods(engine::lua::ClassBinder<ResManager>& binder) {
  using R = ResManager;
  using Callback = std::optional<R::SceneCallback>;
  binder
      .Method(
          "LoadInBuildSceneAsync",
          [](R& self, const std::string& sceneName, engine::LoadSceneMode mode, Callback callBack) {
            return self.LoadInBuildSceneAsync(sceneName, mode,
                                              std::move(callBack).value_or(nullptr));
          })
      .Method("UnloadInBuildSceneAsync",
              [](R& self, const std::string& sceneName, Callback callBack) {
                return self.UnloadInBuildSceneAsync(sceneName,
                                                    std::move(callBack).value_or(nullptr));
              })
      .Method("ALoadSceneAsync", &R::ALoadSceneAsync)
      .Method("UnloadSceneAsync", &R::UnloadSceneAsync);
}

}  // namespace Common::Utils
