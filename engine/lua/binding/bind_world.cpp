#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"

namespace engine::lua {

namespace {

// Class tables of statics only; nothing of these types is ever made.
struct TimeStatics {};
struct LogStatics {};
struct ApplicationStatics {};

Time& CurrentTime() { return World::Current().GetTime(); }

void BindTime(Binder& binder) {
  binder.Class<TimeStatics>("Engine.Time")
      .StaticProperty("DeltaTime", [] { return CurrentTime().DeltaTime(); })
      .StaticProperty("UnscaledDeltaTime", [] { return CurrentTime().UnscaledDeltaTime(); })
      .StaticProperty("Time", [] { return CurrentTime().TimeSinceStart(); })
      .StaticProperty("FrameCount", [] { return CurrentTime().FrameCount(); })
      .StaticProperty(
          "TimeScale", [] { return CurrentTime().TimeScale(); },
          [](float scale) { CurrentTime().SetTimeScale(scale); });
}

void BindLog(Binder& binder) {
  binder
      .Enum<LogType>("Engine.LogType", {{"Error", LogType::Error},
                                        {"Assert", LogType::Assert},
                                        {"Warning", LogType::Warning},
                                        {"Log", LogType::Log},
                                        {"Exception", LogType::Exception}})
      .Class<LogStatics>("Engine.Log")
      .StaticMethod("Info", [](const std::string& text) { World::Current().GetLog().Info(text); })
      .StaticMethod("Warning",
                    [](const std::string& text) { World::Current().GetLog().Warning(text); })
      .StaticMethod("Error",
                    [](const std::string& text) { World::Current().GetLog().Error(text); });
}

void BindApplication(Binder& binder) {
  binder.Class<ApplicationStatics>("Engine.Application")
      .StaticProperty("PersistentDataPath",
                      [] { return World::Current().GetPaths().persistentDataPath; })
      .StaticProperty("StreamingAssetsPath",
                      [] { return World::Current().GetPaths().streamingAssetsPath; })
      .StaticMethod("Quit", [] { World::Current().Quit(); });
}

}  // namespace

void BindWorldStatics(lua_State* L) {
  Binder binder(L);
  BindTime(binder);
  BindLog(binder);
  BindApplication(binder);
}

}  // namespace engine::lua
