#pragma once

#include <lua.hpp>

namespace Game {

// Shell.Game.GameLauncher: the running launcher (Instance), its view's Hide and Close, and the
// persistent key store's statics.
void BindGameLauncher(lua_State* L);

}  // namespace Game
