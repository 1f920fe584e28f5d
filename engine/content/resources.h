#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/expected.h"
#include "engine/core/world.h"

namespace engine {

class AssetBundle;

// A built-in resource load started by Resources::LoadAsync. Copies share one request.
class ResourceRequest {
 public:
  bool IsDone() const { return state_->done; }
  float Progress() const { return state_->done ? 1.0f : 0.0f; }
  // The loaded asset once done; null before, and when nothing loads from the path.
  std::shared_ptr<engine::Asset> Asset() const { return state_->asset; }
  // Runs in a frame's content phase once the request is done: never inside this call, nor
  // inside the LoadAsync that made the request.
  void Completed(std::function<void(ResourceRequest&)> callback);

 private:
  friend class Resources;
  struct State {
    World* world;
    std::string path;
    bool done = false;
    std::shared_ptr<engine::Asset> asset;
    std::vector<std::function<void(ResourceRequest&)>> callbacks;
  };

  explicit ResourceRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

// The assets packed with the application under <streamingAssetsPath>/Resources/, loaded by
// their path without extension ("Prefabs/UICanvas"). The file is the first that exists of
// .prefab (PrefabAsset), .png (Texture2D), .txt, .json, .bytes (TextAsset) and .mat (Material).
// A path must be a safe relative name (see IsSafeRelativeName) whose file, links resolved,
// lies inside the Resources folder. One per World.
class Resources {
 public:
  explicit Resources(World& world);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  // Loaded once, then the same asset until it is destroyed; nullptr, with an error line, for a
  // refused path or one from which nothing loads.
  std::shared_ptr<Asset> Load(const std::string& path);
  // `path` loads `asset` from now on, whatever the folder holds.
  void Register(const std::string& path, std::shared_ptr<Asset> asset);
  // Forgets the loaded assets that nothing but this cache holds (a Ref alone keeps nothing), so
  // they are destroyed and a later Load reads them again, and the loaders' scratch bundle.
  // Registered assets stay.
  void UnloadUnusedAssets();
  // Loads in the next frame's content phase, then runs the request's callbacks.
  ResourceRequest LoadAsync(const std::string& path);

 private:
  friend class ResourceRequest;

  void Queue(std::shared_ptr<ResourceRequest::State> state);
  void CompleteDue();
  Expected<std::shared_ptr<Asset>> LoadFile(const std::string& path);
  Expected<std::shared_ptr<Asset>> Read(const std::string& extension, const std::string& name,
                                        const std::vector<std::uint8_t>& bytes);
  Expected<std::shared_ptr<Asset>> ReadMaterial(const std::string& name,
                                                const std::vector<std::uint8_t>& bytes);

  World& world_;
  World::HookId hook_;
  std::unordered_map<std::string, std::shared_ptr<Asset>> cache_;
  std::unordered_set<std::string> registered_;
  std::vector<std::shared_ptr<ResourceRequest::State>> due_;
  std::shared_ptr<AssetBundle> materialContext_;
};

}  // namespace engine
