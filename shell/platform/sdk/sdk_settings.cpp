#include "shell/platform/sdk/sdk_settings.h"

#include "engine/core/build_settings.h"
#include "engine/core/world.h"

namespace Game::SDK {

std::string SdkSettings::Text(const char* key) {
  return engine::World::Current().Service<engine::BuildSettings>().Text(key).value_or("");
}

}  // namespace Game::SDK
