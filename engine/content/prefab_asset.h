#pragma once

#include <memory>
#include <string>

#include "engine/content/asset.h"
#include "engine/core/expected.h"
#include "engine/core/json.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

class AssetLoaders;

// A prefab: an inert template tree (see PrefabFormat) that Instantiate copies. The template
// lives as long as the asset: destroying the asset, or dropping its last holder, destroys it.
class PrefabAsset : public Asset {
  ENGINE_ASSET(PrefabAsset)

  PrefabAsset(std::string name, Ref<SceneObject> root);
  ~PrefabAsset() override;

  // Refuses JSON that is not a prefab tree.
  static Expected<std::shared_ptr<PrefabAsset>> FromJson(std::string name, const Json& json);

  Ref<SceneObject> Root() const { return root_; }

 private:
  void Dispose() override;
  void DestroyTemplate();

  Ref<SceneObject> root_;
};

// A scene's JSON, {"roots": [tree, ...]}, kept as data: loading the scene builds it with
// PrefabFormat::ReadScene.
class SceneAsset : public Asset {
  ENGINE_ASSET(SceneAsset)

  SceneAsset(std::string name, Json data);

  const Json& Data() const { return data_; }

 private:
  Json data_;
};

// Bundle entries of type "PrefabAsset" and "SceneAsset" hold the JSON of those assets.
void RegisterPrefabLoaders(AssetLoaders& loaders);

}  // namespace engine
