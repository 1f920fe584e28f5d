// The resource manager's synchronous loads and load routines for Lua. The routines run on the
// global routine host, since a script has no routine host of its own to start them on.
#include <optional>
#include <string>
#include <utility>

#include "engine/core/transform.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/luahost/bind_luahost.h"
#include "shell/luahost/referrer_stack.h"

namespace Common::Utils {

namespace {

using R = ResManager;

void StartOnGlobalHost(engine::Routine routine) {
  CoroutineController::Instance().StartRoutine(std::move(routine));
}

}  // namespace

void AddResManagerSyncMethods(engine::lua::ClassBinder<ResManager>& binder) {
  binder
      .Method("AInstantiateSyncEx",
              [](R& self, const std::string& key, std::optional<engine::Transform*> parent,
                 std::optional<bool> inWorldSpace) {
                return self.AInstantiateSyncEx(key, parent.value_or(nullptr),
                                               inWorldSpace.value_or(false));
              })
      .Method("ALoadSync",
              [](R& self, std::string path, R::ObjectCallback callBack, const Referrer& referrer) {
                StartOnGlobalHost(self.ALoadSync(std::move(path), std::move(callBack), referrer));
              })
      .Method("AInstantiateSync",
              [](R& self, std::string path, R::ObjectCallback callBack, const Referrer& referrer) {
                StartOnGlobalHost(
                    self.AInstantiateSync(std::move(path), std::move(callBack), referrer));
              })
      .Method("AInstantiateObjectSync", [](R& self, std::string path, R::ObjectCallback callBack) {
        StartOnGlobalHost(self.AInstantiateObjectSync(std::move(path), std::move(callBack)));
      });
}

}  // namespace Common::Utils
