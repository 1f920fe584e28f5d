// The resource manager's older path-based loads for Lua. Their records are the manager's own, so
// the forms that hand one out, and the generic copies, stay in C++.
#include <optional>
#include <string>
#include <utility>

#include "shell/content/res_manager.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

void AddResManagerLegacyMethods(engine::lua::ClassBinder<ResManager>& binder) {
  using R = ResManager;
  binder.Method("Load", [](R& self, const std::string& path) { return self.Load(path); })
      .Method("LoadCoroutine",
              [](R& self, const std::string& path, R::ObjectCallback callBack) {
                self.LoadCoroutine(path, std::move(callBack));
              })
      .Method("LoadAsync",
              [](R& self, const std::string& path, R::ObjectCallback callBack,
                 std::optional<R::ProgressCallback> progress) {
                self.LoadAsync(path, std::move(callBack), progress.value_or(nullptr));
              })
      .Method("LoadInstantiate",
              [](R& self, const std::string& path) { return self.LoadInstantiate(path); });
}

}  // namespace Common::Utils
