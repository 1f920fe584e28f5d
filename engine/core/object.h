#pragma once

#include <memory>
#include <string>

namespace engine {

class World;

// Base of everything the engine owns. Objects are made by factories and owned by their World's
// structures (scenes, hierarchies, content caches); code keeps Ref<T> handles to them.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  int InstanceId() const { return instanceId_; }
  virtual const std::string& Name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }

  // True once the object has been destroyed; a Ref to it then compares equal to null.
  bool IsDestroyed() const { return destroyed_; }
  // True from World::Destroy until the deferred destruction at the end of the frame.
  bool DestroyPending() const { return destroyPending_ && !destroyed_; }
  World& GetWorld() const { return *world_; }

 protected:
  // Belongs to the World that is current when it is made.
  explicit Object(std::string name = {});

  void MarkDestroyed() { destroyed_ = true; }

 private:
  friend class World;

  // Destroys the object now; World::Destroy and World::DestroyImmediate end here. Not named
  // Dispose: a shell class with a Dispose of its own would override it without a word.
  virtual void DestroyNow() { MarkDestroyed(); }

  World* world_;
  int instanceId_;
  std::string name_;
  bool destroyed_ = false;
  bool destroyPending_ = false;
};

}  // namespace engine
