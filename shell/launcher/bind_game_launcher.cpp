#include "shell/launcher/bind_game_launcher.h"

#include <optional>
#include <string>

#include "engine/lua/binding/binder.h"
#include "shell/launcher/game_launcher.h"

namespace Game {

void BindGameLauncher(lua_State* L) {
  using G = GameLauncher;
  engine::lua::Binder binder(L);
  binder.Class<G, engine::Behaviour>("Game.GameLauncher")
      .StaticProperty("Instance", [] { return &G::Instance(); })
      .StaticMethod("ReadPersistentValue", &G::ReadPersistentValue)
      .StaticMethod("SavePersistentValue",
                    [](const std::string& key, std::optional<std::string> value) {
                      G::SavePersistentValue(key, value);
                    })
      .Method("Hide", &G::Hide)
      .Method("Close", &G::Close);
}

}  // namespace Game
