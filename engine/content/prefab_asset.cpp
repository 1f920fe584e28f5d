/*
 * Builds prefab and scene assets from the JSON bytes of bundle entries. A prefab's tree is built
 * at load time and held by the asset through a Ref, while a scene stays parsed data. FromJson
 * reports faults as an error value and the loaders as a thrown std::invalid_argument. Dispose and
 * the destructor share one teardown helper.
 */
#include "engine/content/prefab_asset.h"

#include <stdexcept>
#include <utility>

#include "engine/content/asset_loaders.h"
#include "engine/content/prefab_format.h"
#include "engine/core/world.h"

namespace engine {

PrefabAsset::PrefabAsset(std::string name, Ref<SceneObject> root)
    : Asset(std::move(name)), root_(std::move(root)) {}

// After Dispose this finds the Ref empty, so the tree is destroyed once.
PrefabAsset::~PrefabAsset() { DestroyTemplate(); }

Expected<std::shared_ptr<PrefabAsset>> PrefabAsset::FromJson(std::string name, const Json& json) {
  Expected<Ref<SceneObject>> root = PrefabFormat::ReadTemplate(json);
  if (!root) return root.error();
  return std::make_shared<PrefabAsset>(std::move(name), std::move(*root));
}

void PrefabAsset::Dispose() {
  DestroyTemplate();
  MarkDestroyed();
}

// The template may already be gone: its World destroys every template when it shuts down.
void PrefabAsset::DestroyTemplate() {
  if (SceneObject* root = root_.Get()) root->GetWorld().DestroyImmediate(*root);
}

SceneAsset::SceneAsset(std::string name, Json data)
    : Asset(std::move(name)), data_(std::move(data)) {}

namespace {

Json ParseEntry(const std::vector<std::uint8_t>& bytes) {
  // The last argument turns parser exceptions off, so bad text comes back as a discarded value
  // that the next line must catch before anything reads it.
  Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded()) throw std::invalid_argument("the bytes are not valid JSON");
  return json;
}

std::shared_ptr<Asset> LoadPrefab(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                  AssetBundle&) {
  auto prefab = PrefabAsset::FromJson(name, ParseEntry(bytes));
  if (!prefab) throw std::invalid_argument(prefab.error().message);
  return *prefab;
}

std::shared_ptr<Asset> LoadScene(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                 AssetBundle&) {
  return std::make_shared<SceneAsset>(name, ParseEntry(bytes));
}

}  // namespace

void RegisterPrefabLoaders(AssetLoaders& loaders) {
  loaders.Register(std::string(PrefabAsset::kTypeName), LoadPrefab);
  loaders.Register(std::string(SceneAsset::kTypeName), LoadScene);
}

}  // namespace engine
