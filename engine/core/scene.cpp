#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

std::vector<Ref<SceneObject>> Scene::GetRootObjects() const {
  std::vector<Ref<SceneObject>> roots;
  roots.reserve(roots_.size());
  for (const auto& root : roots_) roots.emplace_back(root);
  return roots;
}

SceneManager::SceneManager(World& world) : world_(world) {
  kept_ = &AddScene(kKeptSceneName);
  active_ = &AddScene("Default");
  templateScene_ = std::make_unique<Scene>(kTemplateSceneName, nextHandle_++);
  templateScene_->holdsTemplates_ = true;
  templates_ = templateScene_.get();
}

SceneManager::~SceneManager() = default;

Scene& SceneManager::AddScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(name, nextHandle_++));
  return *scenes_.back();
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
  for (auto& scene : scenes_) {
    if (scene.get() != kept_ && scene->Name() == name) return scene.get();
  }
  return nullptr;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
  std::vector<Scene*> loaded;
  for (auto& scene : scenes_) {
    if (scene.get() != kept_) loaded.push_back(scene.get());
  }
  return loaded;
}

void SceneManager::RegisterScene(const std::string& name, Builder builder) {
  for (auto& [known, existing] : builders_) {
    if (known == name) {
      existing = std::move(builder);
      return;
    }
  }
  builders_.emplace_back(name, std::move(builder));
}

bool SceneManager::HasScene(const std::string& name) const {
  return std::any_of(builders_.begin(), builders_.end(),
                     [&](const auto& entry) { return entry.first == name; });
}

bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode, Applied applied) {
  if (!HasScene(name)) {
    world_.GetLog().Error("Scene '" + name + "' couldn't be loaded because it is not registered.");
    return false;
  }
  pending_.push_back({name, mode, false, std::move(applied)});
  return true;
}

bool SceneManager::UnloadScene(const std::string& name, Applied applied) {
  if (!GetSceneByName(name)) return false;
  pending_.push_back({name, LoadSceneMode::Additive, true, std::move(applied)});
  return true;
}

void SceneManager::KeepAcrossSceneLoads(SceneObject& object) {
  SceneObject& root = object.GetTransform().Root().GetSceneObject();
  if (&root != &object) {
    world_.GetLog().Warning("Only root objects are kept across scene loads; keeping the root of '" +
                            object.Name() + "'.");
  }
  Scene* from = root.scene_;
  if (root.IsDestroyed() || root.destroying_ || from == kept_) return;
  auto found = std::find_if(from->roots_.begin(), from->roots_.end(),
                            [&](const auto& held) { return held.get() == &root; });
  kept_->roots_.push_back(*found);
  from->roots_.erase(found);
  root.scene_ = kept_;
}

std::vector<Ref<SceneObject>> SceneManager::AllRootObjects() const {
  std::vector<Ref<SceneObject>> roots;
  for (const auto& scene : scenes_) {
    for (const auto& root : scene->roots_) {
      if (!root->IsDestroyed()) roots.emplace_back(root);
    }
  }
  return roots;
}

void SceneManager::ApplyPendingLoads() {
  auto loads = std::move(pending_);
  pending_.clear();
  for (const auto& load : loads) RunLoad(load);
}

void SceneManager::RunLoad(const PendingLoad& load) {
  if (load.unload) {
    Scene* scene = GetSceneByName(load.name);
    if (scene) {
      DestroyScene(*scene);
      std::erase_if(scenes_, [scene](const auto& held) { return held.get() == scene; });
      if (active_ == scene) {
        auto loaded = LoadedScenes();
        active_ = loaded.empty() ? &AddScene("Default") : loaded.front();
      }
    }
    if (load.applied) world_.Guarded([&] { load.applied(nullptr); });
    return;
  }
  if (load.mode == LoadSceneMode::Single) {
    for (Scene* scene : LoadedScenes()) DestroyScene(*scene);
    std::erase_if(scenes_, [this](const auto& held) { return held.get() != kept_; });
  }
  Scene& scene = AddScene(load.name);
  Scene* previous = active_;
  active_ = &scene;
  Builder builder;
  for (auto& [name, registered] : builders_) {
    if (name == load.name) builder = registered;
  }
  world_.Guarded(builder);
  if (load.mode == LoadSceneMode::Additive) active_ = previous;
  if (load.applied) world_.Guarded([&] { load.applied(&scene); });
}

void SceneManager::DestroyScene(Scene& scene) {
  // Destruction moments may make new objects in the scene; they go as well.
  constexpr int kMaxPasses = 64;
  for (int pass = 0; pass < kMaxPasses && !scene.roots_.empty(); ++pass) {
    auto roots = scene.roots_;
    for (auto& root : roots) world_.DestroyImmediate(*root);
  }
  if (!scene.roots_.empty()) {
    world_.GetLog().Error("Scene '" + scene.Name() +
                          "' kept making objects while it was destroyed; they are dropped.");
    scene.roots_.clear();
  }
}

void SceneManager::DestroyEverything() {
  // Kept objects go last: the others may still use the managers that live on them.
  for (Scene* scene : LoadedScenes()) DestroyScene(*scene);
  DestroyScene(*kept_);
  DestroyScene(*templates_);
}

}  // namespace engine
