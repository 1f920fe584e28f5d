#include "engine/media/bind_media.h"

#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"
#include "engine/media/playable_director.h"

namespace engine {

namespace {

void BindMediaTypes(lua_State* L) {
  lua::Binder binder(L);
  binder.Enum<PlayState>("Engine.PlayState",
                         {{"Paused", PlayState::Paused}, {"Playing", PlayState::Playing}});
  binder.Enum<DirectorWrapMode>("Engine.DirectorWrapMode", {{"Hold", DirectorWrapMode::Hold},
                                                            {"Loop", DirectorWrapMode::Loop},
                                                            {"None", DirectorWrapMode::None}});
  using D = PlayableDirector;
  binder.Class<D, Behaviour>("Engine.PlayableDirector")
      .Property("Time", &D::Time, &D::SetTime)
      .Property("Duration", &D::Duration, &D::SetDuration)
      .Property("ExtrapolationMode", &D::ExtrapolationMode, &D::SetExtrapolationMode)
      .Property("PlayOnAwake", &D::PlayOnAwake, &D::SetPlayOnAwake)
      .Property("State", &D::State)
      .Method("Play", &D::Play)
      .Method("Pause", &D::Pause)
      .Method("Resume", &D::Resume)
      .Method("Stop", &D::Stop)
      .Method("Evaluate", &D::Evaluate);
}

}  // namespace

void AddMediaLuaBindings(lua::LuaBindings& bindings) {
  lua::AddEngineLuaBindings(bindings);
  bindings.Add("Engine.Media", BindMediaTypes);
}

}  // namespace engine
