#include "engine/content/resources.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "engine/content/asset_bundle.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/catalog_data.h"
#include "engine/content/prefab_asset.h"
#include "engine/core/file_io.h"
#include "engine/core/path_safety.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 6> kExtensions = {".prefab", ".png",   ".txt",
                                                    ".json",   ".bytes", ".mat"};

// An asset takes its file's name, without the folders.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

void ResourceRequest::Completed(std::function<void(ResourceRequest&)> callback) {
  if (!callback) return;
  state_->callbacks.push_back(std::move(callback));
  if (state_->done) state_->world->Service<Resources>().Queue(state_);
}

Resources::Resources(World& world)
    : world_(world),
      hook_(world.AddFrameHook(World::FramePhase::ContentCompletions, [this] { CompleteDue(); })) {}

Resources::~Resources() { world_.RemoveFrameHook(hook_); }

std::shared_ptr<Asset> Resources::Load(const std::string& path) {
  if (auto cached = cache_.find(path); cached != cache_.end()) {
    if (cached->second && !cached->second->IsDestroyed()) return cached->second;
  }
  Expected<std::shared_ptr<Asset>> asset = LoadFile(path);
  if (!asset) {
    world_.GetLog().Error("Resources: cannot load '" + path + "': " + asset.error().message);
    return nullptr;
  }
  cache_[path] = *asset;
  return *asset;
}

void Resources::Register(const std::string& path, std::shared_ptr<Asset> asset) {
  registered_.insert(path);
  cache_[path] = std::move(asset);
}

void Resources::UnloadUnusedAssets() {
  std::erase_if(cache_, [this](const auto& entry) {
    return !registered_.contains(entry.first) && entry.second.use_count() == 1;
  });
  materialContext_.reset();
}

ResourceRequest Resources::LoadAsync(const std::string& path) {
  auto state = std::make_shared<ResourceRequest::State>();
  state->world = &world_;
  state->path = path;
  Queue(state);
  return ResourceRequest(std::move(state));
}

void Resources::Queue(std::shared_ptr<ResourceRequest::State> state) {
  due_.push_back(std::move(state));
}

// Requests made by these callbacks wait for the next frame.
void Resources::CompleteDue() {
  auto due = std::move(due_);
  due_.clear();
  for (auto& state : due) {
    if (!state->done) {
      state->asset = Load(state->path);
      state->done = true;
    }
    auto callbacks = std::move(state->callbacks);
    state->callbacks.clear();
    ResourceRequest request(state);
    for (auto& callback : callbacks) world_.Guarded([&] { callback(request); });
  }
}

Expected<std::shared_ptr<Asset>> Resources::LoadFile(const std::string& path) {
  if (!IsSafeRelativeName(path)) return Failure("the path is not a safe relative name");
  std::error_code failed;
  const fs::path folder =
      fs::weakly_canonical(fs::path(world_.GetPaths().streamingAssetsPath) / "Resources", failed);
  for (const char* extension : kExtensions) {
    const fs::path file = folder / (path + extension);
    if (!fs::is_regular_file(file, failed)) continue;
    if (!IsInsideFolder(folder, fs::canonical(file, failed))) {
      return Failure("the file lies outside the Resources folder");
    }
    Expected<std::string> text = ReadWholeFile(file);
    if (!text) return text.error();
    return Read(extension, NameOf(path), std::vector<std::uint8_t>(text->begin(), text->end()));
  }
  return Failure("no such resource");
}

Expected<std::shared_ptr<Asset>> Resources::Read(const std::string& extension,
                                                 const std::string& name,
                                                 const std::vector<std::uint8_t>& bytes) {
  if (extension == ".prefab") {
    const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) return Failure("the prefab is not valid JSON");
    Expected<std::shared_ptr<PrefabAsset>> prefab = PrefabAsset::FromJson(name, json);
    if (!prefab) return prefab.error();
    return std::shared_ptr<Asset>(*prefab);
  }
  if (extension == ".png") {
    std::shared_ptr<Asset> texture = Texture2D::FromPng(name, bytes);
    if (!texture) return Failure("the file is not a readable PNG");
    return texture;
  }
  if (extension == ".mat") return ReadMaterial(name, bytes);
  return std::shared_ptr<Asset>(std::make_shared<TextAsset>(name, bytes));
}

// The Material loader takes the bundle an asset comes from; a built-in material has none, so it
// gets an empty one (a material names its textures and never loads them).
Expected<std::shared_ptr<Asset>> Resources::ReadMaterial(const std::string& name,
                                                         const std::vector<std::uint8_t>& bytes) {
  if (!materialContext_) {
    const std::string file = world_.GetPaths().temporaryCachePath + "/Resources.bundle";
    if (Status written = BundleWriter("Resources").Write(file); !written) return written.error();
    Expected<std::shared_ptr<AssetBundle>> context = AssetBundle::LoadFromFile(file);
    if (!context) return context.error();
    materialContext_ = *context;
  }
  const AssetLoaders::Loader* loader = world_.Service<AssetLoaders>().Find(Material::kTypeName);
  try {
    std::shared_ptr<Asset> material = (*loader)(name, bytes, *materialContext_);
    if (!material) return Failure("the material does not load");
    return material;
  } catch (const std::exception& malformed) {
    return Failure(malformed.what());
  }
}

}  // namespace engine
