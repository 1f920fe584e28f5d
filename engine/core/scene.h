#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class SceneObject;
class World;

enum class LoadSceneMode { Single, Additive };

// A loaded scene: a named set of root objects.
class Scene {
 public:
  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}

  const std::string& Name() const { return name_; }
  int Handle() const { return handle_; }
  // The scene of templates (prefab assets): its objects are never active and receive no
  // moments until a copy of them is made elsewhere.
  bool HoldsTemplates() const { return holdsTemplates_; }
  std::vector<Ref<SceneObject>> GetRootObjects() const;
  size_t RootCount() const { return roots_.size(); }

 private:
  friend class SceneManager;
  friend class SceneObject;
  friend class Transform;

  std::string name_;
  int handle_;
  bool holdsTemplates_ = false;
  std::vector<std::shared_ptr<SceneObject>> roots_;
};

// The scenes of a World. New objects go to the active scene. Scenes are built by builders
// registered by name; loads take effect at the end of the frame. Objects kept across scene
// loads live in a scene of their own that no load unloads.
class SceneManager {
 public:
  using Builder = std::function<void()>;
  static constexpr const char* kKeptSceneName = "DontDestroyOnLoad";
  static constexpr const char* kTemplateSceneName = "Templates";

  explicit SceneManager(World& world);
  ~SceneManager();

  Scene& ActiveScene() { return *active_; }
  void SetActiveScene(Scene& scene) { active_ = &scene; }
  Scene* GetSceneByName(const std::string& name);
  // Loaded scenes in load order, without the scene of kept objects.
  std::vector<Scene*> LoadedScenes();
  Scene& KeptScene() { return *kept_; }
  Scene& TemplateScene() { return *templates_; }

  // A builder creates the scene's objects; while it runs, the new scene is the active one.
  void RegisterScene(const std::string& name, Builder builder);
  bool HasScene(const std::string& name) const;
  // Called once a queued load or unload has taken effect: with the loaded scene, or with null
  // after an unload.
  using Applied = std::function<void(Scene*)>;
  // Queues a load; false (and an error line) for a scene nobody registered.
  bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single,
                 Applied applied = {});
  // Destroys a loaded scene's objects at the end of the frame; false when it is not loaded.
  bool UnloadScene(const std::string& name, Applied applied = {});

  // Moves the object's root to the scene of kept objects and marks it.
  void KeepAcrossSceneLoads(SceneObject& object);

  // Every root object of every loaded scene, kept ones included, in scene order; templates are
  // not among them.
  std::vector<Ref<SceneObject>> AllRootObjects() const;

  // Frame loop only.
  void ApplyPendingLoads();
  void DestroyEverything();

 private:
  struct PendingLoad {
    std::string name;
    LoadSceneMode mode;
    bool unload;
    Applied applied;
  };

  Scene& AddScene(const std::string& name);
  void DestroyScene(Scene& scene);
  void RunLoad(const PendingLoad& load);

  World& world_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // the kept scene first
  std::unique_ptr<Scene> templateScene_;        // searched by nothing, loaded by nothing
  Scene* active_ = nullptr;
  Scene* kept_ = nullptr;
  Scene* templates_ = nullptr;
  int nextHandle_ = 1;
  std::vector<std::pair<std::string, Builder>> builders_;
  std::vector<PendingLoad> pending_;
};

}  // namespace engine
