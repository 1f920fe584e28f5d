/*
 * Fills a World with the parts that the engine's core does not know by itself: component types,
 * the scene helper, the platform with a headless Java side, and the launcher's Lua bindings.
 */
#include "app/composition.h"

#include "engine/core/component_factory.h"
#include "engine/core/world.h"
#include "engine/lua/binding/lua_bindings.h"
#include "engine/media/media_components.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/game_entry.h"
#include "shell/launcher/launcher_components.h"
#include "shell/platform/bind_platform.h"
#include "shell/platform/headless_java_side.h"

namespace tarnwick {

void ComposeWorld(engine::World& world) {
  // All the component types go into this one factory of the World. Content refers to components by
  // name, so a new type must be registered here before any content that uses it is loaded.
  auto& factory = world.Service<engine::ComponentFactory>();
  engine::RegisterRenderComponents(factory);
  engine::RegisterPhysicsComponents(factory);
  engine::RegisterMediaComponents(factory);
  engine::RegisterUiComponents(factory);
  factory.Register<AribicSetScaleX>();
  UIKit::RegisterLauncherComponents(factory);
  factory.Register<Game::GameEntry>();
  UIKit::ConnectSceneHelper(world);
  Game::Plat::ConnectPlatform(world);
  Game::Plat::Android::ScriptHeadlessJavaSide(world);
  UIKit::AddLauncherLuaBindings(world.Service<engine::lua::LuaBindings>());
}

}  // namespace tarnwick
