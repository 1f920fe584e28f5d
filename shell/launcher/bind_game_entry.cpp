#include "shell/launcher/bind_game_entry.h"

#include "engine/lua/binding/binder.h"
#include "shell/launcher/game_entry.h"

namespace Game {

void BindGameEntry(lua_State* L) {
  engine::lua::Binder binder(L);
  binder.Class<GameEntry, engine::Behaviour>("Game.GameEntry")
      .StaticMethod("FixScreenMatching", &GameEntry::FixScreenMatching)
      .StaticMethod("AdjustMatchWidthOrHeight", &GameEntry::AdjustMatchWidthOrHeight);
}

}  // namespace Game
