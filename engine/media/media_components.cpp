#include "engine/media/media_components.h"

#include "engine/core/component_factory.h"
#include "engine/media/playable_director.h"

namespace engine {

void RegisterMediaComponents(ComponentFactory& factory) { factory.Register<PlayableDirector>(); }

}  // namespace engine
