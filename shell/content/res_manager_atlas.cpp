// The resource manager's sprite atlases: the engine's late-binding requests, the low-quality
// variant and preloading.
#include <fmt/format.h>

#include <utility>

#include "engine/content/content_catalog.h"
#include "engine/content/sprite_atlas_manager.h"
#include "engine/core/log.h"
#include "engine/core/quality_settings.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"

namespace Common::Utils {

// Serves the engine's requests for sprite atlases that are bound late. A request enters through
// the subscribed handler and reaches LoadSpriteAtlas, which picks the plain or the _LOW variant
// from the quality level and the catalog, then loads it at once or queues it, as Sync says.
// Preloading goes straight to the queue and skips the choice of variant.
std::string ResManager::SpriteAtlasKey(const std::string& atlasName) {
  return fmt::format(fmt::runtime(kSpriteAtlasKey), atlasName);
}

void ResManager::RegisterSpriteAtlasHandler() {
  // The manager is looked up per request, so a subscription never outlives the manager it serves.
  engine::World::Current().Service<engine::SpriteAtlasManager>().Subscribe(
      [](const std::string& tag, const engine::SpriteAtlasManager::Answer& answer) {
        Instance().OnAtlasRequested(tag, answer);
      });
}

void ResManager::OnAtlasRequested(const std::string& atlasName, const AtlasCallback& callBack) {
  engine::LogInfo("Resources Request Load Atlas Name :" + atlasName);
  LoadSpriteAtlas(callBack, atlasName);
}

void ResManager::LoadSpriteAtlas(AtlasCallback callBack, const std::string& atlasName) {
  const int quality = engine::World::Current().Service<engine::QualitySettings>().GetQualityLevel();
  const std::string key = SpriteAtlasKey(GetSpriteAtlasName(atlasName, quality));
  if (Sync) {
    auto atlas = ALoadSyncEx<engine::SpriteAtlas>(key);
    if (callBack) callBack(std::move(atlas));
    return;
  }
  // The referrer is the requested name, not the key, so a queued load of Main_LOW is still held
  // under "Main".
  LuaAPI_ALoadSync(key, atlasName, [callBack](const engine::AsyncOperationHandle& handle) {
    if (callBack) callBack(handle.ResultAs<engine::SpriteAtlas>());
  });
}

std::string ResManager::GetSpriteAtlasName(const std::string& atlasName, int qualityLevel) {
  std::string chosen = atlasName;
  // The limit itself counts as low: with a limit of 1, levels 0 and 1 look for the variant and
  // level 2 does not. A missing variant falls back to the plain name.
  if (qualityLevel <= m_lowSpriteAtlasQualityLevel) {
    const std::string lowName = atlasName + "_LOW";
    const std::string lowKey = SpriteAtlasKey(lowName);
    if (AssetExists(lowKey)) {
      engine::LogInfo("GetSpriteAtlasName exist: " + lowKey);
      chosen = lowName;
    } else {
      engine::LogInfo("GetSpriteAtlasName exist not: " + lowKey);
    }
  }
  engine::LogInfo("GetSpriteAtlasName " + std::to_string(m_lowSpriteAtlasQualityLevel) + "#" +
                  chosen);
  return chosen;
}

bool ResManager::AssetExists(const std::string& key) {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return false;
  std::vector<engine::LocationPtr> locations;
  for (const auto& locator : world->Service<engine::ContentCatalog>().ResourceLocators()) {
    // The empty type matches a key of whatever type; the collected locations are dropped, as the
    // result alone matters.
    if (locator->Locate(key, "", locations)) return true;
  }
  return false;
}

// The name is taken by value so that the coroutine's frame owns it.
engine::Routine ResManager::PreloadSpriteAltas(std::string atlasName) {
  engine::LogInfo("Call PreloadSpriteAltas: " + atlasName);
  LuaAPI_ALoadSync(SpriteAtlasKey(atlasName), atlasName, nullptr);
  co_await engine::NextFrame();
}

}  // namespace Common::Utils
