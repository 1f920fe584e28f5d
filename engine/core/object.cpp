#include "engine/core/object.h"

#include "engine/core/world.h"

namespace engine {

Object::Object(std::string name)
    : world_(&World::Current()), instanceId_(world_->NextInstanceId()), name_(std::move(name)) {}

}  // namespace engine
