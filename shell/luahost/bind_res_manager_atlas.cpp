// The resource manager's sprite atlases for Lua; the preload routine runs on the global
// routine host.
#include <string>
#include <utility>

#include "shell/content/res_manager.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

// Sync is a data member, and LowQualityAtlasQualityLevel is both getter and setter under one name,
// so lambdas state which access is meant.
void AddResManagerAtlasMethods(engine::lua::ClassBinder<ResManager>& binder) {
  using R = ResManager;
  binder
      .Property(
          "Sync", [](R& self) { return self.Sync; }, [](R& self, bool sync) { self.Sync = sync; })
      .Property(
          "LowQualityAtlasQualityLevel", [](R& self) { return self.LowQualityAtlasQualityLevel(); },
          [](R& self, std::int32_t level) { self.LowQualityAtlasQualityLevel(level); })
      .Method("SetLowSpriteAtlasQualityLevel", &R::SetLowSpriteAtlasQualityLevel)
      .Method("RegisterSpriteAtlasHandler", &R::RegisterSpriteAtlasHandler)
      .Method("LoadSpriteAtlas", &R::LoadSpriteAtlas)
      .StaticMethod("AssetExists", &R::AssetExists)
      .Method("PreloadSpriteAltas", [](R& self, std::string atlasName) {
        // Calling PreloadSpriteAltas just creates the routine; StartRoutine sets it going. The
        // name is taken by value and moved in, and Lua gets nothing back to wait on.
        CoroutineController::Instance().StartRoutine(self.PreloadSpriteAltas(std::move(atlasName)));
      });
}

}  // namespace Common::Utils
