#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/dictionary.h"
#include "engine/core/routine.h"
#include "engine/lua/binding/lua_function.h"
#include "engine/lua/lua_runtime.h"
#include "shell/foundation/global_singleton.h"

namespace Common::Utils {

// Hosts the game's Lua runtime: one state for the application's life, every script preloaded
// through the resource manager into a byte cache that serves `require`, the entry module
// "Main" driven by the engine's moments, and the event bus to the scripts' dispatcher.
class LuaManager : public Common::Template::UGlobalSingleton<LuaManager> {
  ENGINE_COMPONENT(LuaManager)

 public:
  using ProgressCallback = std::function<void(float)>;
  // One element of an event: the name first, then the arguments.
  using LuaEventArgument = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string,
                                        engine::Ref<engine::Object>>;

  static constexpr const char* kScriptListKey = "Assets/Configs/LuaMapFile.txt";
  static constexpr int kLoadsPerFrame = 20;

  ~LuaManager() override;

  // Loads the script list through the resource queue, then preloads the scripts.
  void RestartLua(ProgressCallback progress);
  // The preload routine over the list's text.
  engine::Routine RestartLua(std::string listText, ProgressCallback progress);
  // The keys of a script list's text; throws std::exception for a text that is not a list.
  static std::vector<std::string> ReadScriptList(const std::string& listText);

  void SafeDoString(const std::string& script);
  void UnloadModule(const std::string& name);
  // Runs the cached script of the key; throws for an unknown key or a Lua error (LuaError).
  void ReloadModule(const std::string& key);
  void ReloadMain();
  // Stores Lua's event dispatcher.
  void SetDispathcLuaEventFunc(engine::lua::LuaFunction dispatcher);
  // Calls the dispatcher with every element as one argument; dropped without a dispatcher. A
  // Lua error reaches the caller as engine::lua::LuaError.
  void DispathcLuaEvent(const std::vector<LuaEventArgument>& args);
  // Requires "Dispose" (once the scripts have loaded), then closes the Lua state.
  void Dispose();
  // Dispose as a script calls it: the script runs on the state, so the state is only closed at
  // the end of the frame, once the call has returned. It is gone for everything else at once:
  // no callback is called again and the Lua functions C++ holds do nothing.
  void DisposeFromLua();

  lua_State* LuaEnv() const;
  engine::lua::LuaRuntime* Runtime() const { return m_pLuaEnv.get(); }
  bool InitCompleted() const { return bInitCompleted; }
  // Whether the latest preload has completed every script of its list, so "Main" has been
  // loaded (or failed to load). False until the list has loaded and the preload is through, and
  // for a list without keys: a run that ends before then ends before its scripts were there.
  bool ScriptsLoaded() const { return m_total > 0 && m_current == m_total; }
  std::int32_t Total() const { return m_total; }
  std::int32_t Current() const { return m_current; }
  std::int32_t Failed() const { return m_failed; }

  // The `require` searcher over the script cache.
  static int CustomLoader(lua_State* L);
  // The module name the loader serves a script key under ("Assets/Scripts/Game/UI.txt" →
  // "Game.UI").
  static std::string ModuleNameOf(const std::string& key);
  // The cache of script bytes by key, shared by every caller of the loader.
  static engine::Dictionary<std::string, std::vector<std::uint8_t>>& LuaCache();

 protected:
  void Init() override {}
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void InitLuaEnv();
  // The start routine: "Init" once the entry module is ready.
  engine::Routine InitWhenReady();
  void ResetCallbacks();
  void LoadMain();
  void OnScriptLoaded(std::string key, const engine::AsyncOperationHandle& handle,
                      const ProgressCallback& progress);
  // Calls a bound global with its arguments pushed by `push`; a Lua error is reported.
  void CallGlobal(const engine::lua::LuaFunction& function,
                  const std::function<int(lua_State*)>& push);
  // Nothing before the scripts have loaded: the cache could not serve "Dispose".
  void RequireDispose();
  // Clears the dispatcher and the callbacks and hands the state over: Dispose closes it now,
  // DisposeFromLua at the end of the frame.
  std::unique_ptr<engine::lua::LuaRuntime> ReleaseLuaEnv();
  engine::Routine CloseAtEndOfFrame();
  [[noreturn]] void ReportAndThrow(const std::string& error);

  std::unique_ptr<engine::lua::LuaRuntime> m_pLuaEnv;
  // States disposed from Lua, open until the end of the frame.
  std::vector<std::unique_ptr<engine::lua::LuaRuntime>> m_closingEnvs;
  engine::lua::LuaFunction m_pInit;
  engine::lua::LuaFunction m_pUpdate;
  engine::lua::LuaFunction m_pLateUpdate;
  engine::lua::LuaFunction m_pQuit;
  engine::lua::LuaFunction m_pDestory;
  engine::lua::LuaFunction m_pPause;
  engine::lua::LuaFunction m_pDispatcher;
  bool bInitCompleted = false;
  std::int32_t m_total = 0;
  std::int32_t m_current = 0;
  std::int32_t m_failed = 0;
};

// One error entry: the binding layer's prefix, "exception: ", the message, a line break, a
// blank and the traceback.
void LogLuaError(const std::string& message, const std::string& traceback);

}  // namespace Common::Utils
