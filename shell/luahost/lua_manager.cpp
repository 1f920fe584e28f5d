/*
 * Reads a list of script keys, loads the scripts over several frames into a byte cache kept by the
 * current world, and runs the entry module once the last load has completed. The `require`
 * searcher put into the Lua state reads that cache, so scripts become visible to Lua as their
 * loads finish. Running the entry module binds its global functions, which the component's moments
 * then call. The state is made by the first restart and kept by later ones until it is disposed or
 * the component is destroyed. Callbacks and the dispatcher are dropped before the state closes.
 */
#include "shell/luahost/lua_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <lua.hpp>
#include <optional>
#include <string_view>

#include "engine/content/assets.h"
#include "engine/core/compact_json_scan.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/moments.h"
#include "engine/core/world.h"
#include "engine/lua/binding/binder.h"
#include "engine/lua/binding/lua_bindings.h"
#include "engine/lua/binding/lua_error.h"
#include "engine/lua/binding/protected_call.h"
#include "engine/lua/lua_runtime.h"
#include "engine/lua/modules/rapidjson_module.h"
#include "engine/lua/modules/sproto_core.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/serialization.h"
#include "shell/luahost/bind_luahost.h"
#include "shell/luahost/lua_event_stack.h"

namespace Common::Utils {

namespace {

constexpr const char* kLuaErrorPrefix = "engine.lua exception: ";
// Where a module's script lies, first folder first: the module "A.B" is <folder>A/B.txt.
constexpr std::array<std::string_view, 2> kScriptFolders = {"Assets/Scripts/", "Assets/"};
constexpr std::string_view kScriptExtension = ".txt";

// Held as a service of the world, so static code such as the searcher reaches it without a
// LuaManager, and another world starts with its own cache.
struct ScriptCache {
  engine::Dictionary<std::string, std::vector<std::uint8_t>> scripts;
};

}  // namespace

void LogLuaError(const std::string& message, const std::string& traceback) {
  engine::LogError(kLuaErrorPrefix + message + "\n " + traceback);
}

engine::Dictionary<std::string, std::vector<std::uint8_t>>& LuaManager::LuaCache() {
  return engine::World::Current().Service<ScriptCache>().scripts;
}

LuaManager::~LuaManager() = default;

// Null before the first InitLuaEnv, after a release and once the runtime has closed, so callers
// need just this one test.
lua_State* LuaManager::LuaEnv() const {
  return m_pLuaEnv && m_pLuaEnv->IsOpen() ? m_pLuaEnv->State() : nullptr;
}

// Folder order matters: "Assets/" also begins "Assets/Scripts/Main.txt" and, if tried first, would
// give "Scripts.Main" instead of "Main". A key outside both folders keeps its whole path.
std::string LuaManager::ModuleNameOf(const std::string& key) {
  std::string_view path = key;
  for (const std::string_view folder : kScriptFolders) {
    if (path.starts_with(folder)) {
      path.remove_prefix(folder.size());
      // One folder is cut at most: "Assets/Scripts/Assets/X.txt" is module "Assets.X", the name
      // under which CustomLoader finds that key.
      break;
    }
  }
  if (path.ends_with(kScriptExtension)) path.remove_suffix(kScriptExtension.size());
  std::string name(path);
  std::replace(name.begin(), name.end(), '/', '.');
  return name;
}

// Follows Lua's searcher protocol: a loader and an extra value for a hit, a text for a miss, which
// `require` adds to its error message. "Game.UI" is looked up as "Assets/Scripts/Game/UI.txt",
// then as "Assets/Game/UI.txt".
int LuaManager::CustomLoader(lua_State* L) {
  std::string path = luaL_checkstring(L, 1);
  std::replace(path.begin(), path.end(), '.', '/');
  auto& cache = LuaCache();
  for (const std::string_view folder : kScriptFolders) {
    const std::string key = std::string(folder) + path + std::string(kScriptExtension);
    auto found = cache.find(key);
    if (found == cache.end()) continue;
    const auto& bytes = found->second;
    // The "@" makes Lua show the key as a file name in messages and tracebacks.
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                        ("@" + key).c_str()) != LUA_OK) {
      // Raises the compile message left on the stack, so a script with a syntax error stops
      // `require` instead of passing for a missing one.
      return lua_error(L);
    }
    lua_pushstring(L, key.c_str());
    return 2;
  }
  lua_pushfstring(L, "no cached script 'Assets/Scripts/%s.txt' or 'Assets/%s.txt'", path.c_str(),
                  path.c_str());
  return 1;
}

// Does nothing while a runtime exists, which is why Lua globals survive a restart and the bindings
// are made once per state.
void LuaManager::InitLuaEnv() {
  if (m_pLuaEnv) return;
  m_pLuaEnv = std::make_unique<engine::lua::LuaRuntime>();
  m_pLuaEnv->Preload("sproto.core", &engine::lua::OpenSprotoCore);
  m_pLuaEnv->Preload("rapidjson", &engine::lua::OpenRapidJson);
  lua_State* L = m_pLuaEnv->State();
  engine::lua::Binder::SetStateLifetime(L, m_pLuaEnv->Lifetime());
  engine::lua::BindState(L, &AddLuaHostBindings);
  // Our searcher goes right after the preload table.
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchers");
  const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, -1));
  // Goes from the end so that no searcher is overwritten before it has been copied: with four, 4
  // moves to 5, 3 to 4 and 2 to 3, which frees slot 2.
  for (lua_Integer i = count; i >= 2; --i) {
    lua_rawgeti(L, -1, i);
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushcfunction(L, &engine::lua::Protected<&LuaManager::CustomLoader>);
  lua_rawseti(L, -2, 2);
  lua_pop(L, 2);
  LuaCache().clear();
  bInitCompleted = false;
}

// The dispatcher is not among these: a restart keeps it, while ReleaseLuaEnv and OnDestroy clear
// it themselves.
void LuaManager::ResetCallbacks() {
  for (auto* callback : {&m_pInit, &m_pUpdate, &m_pLateUpdate, &m_pQuit, &m_pDestory, &m_pPause}) {
    *callback = {};
  }
}

void LuaManager::RestartLua(ProgressCallback progress) {
  // The completion may come after this component is gone, so it holds a reference it can test
  // rather than a bare `this`.
  engine::Ref<LuaManager> self(this);
  ResManager::Instance().LuaAPI_ALoadSync(
      kScriptListKey, Referrer::Of(*this),
      [self, progress](const engine::AsyncOperationHandle& handle) {
        if (!self) return;
        auto list = handle.ResultAs<engine::TextAsset>();
        if (!list) {
          engine::LogError(fmt::format("LuaManager: the script list {0} failed to load: {1}",
                                       kScriptListKey, handle.OperationException()));
          return;
        }
        // The routine takes the text by value and so does not depend on how long the asset stays
        // loaded.
        self->StartRoutine(self->RestartLua(std::string(list->Text()), progress));
      });
}

engine::Routine LuaManager::RestartLua(std::string listText, ProgressCallback progress) {
  LuaCache().clear();
  // m_total stays zero until a list with keys has been read, so ScriptsLoaded is false after an
  // unreadable or empty list. It is also the divisor of the progress, which is not computed before
  // line by line loading starts.
  m_total = m_current = m_failed = 0;
  ResetCallbacks();
  InitLuaEnv();
  std::vector<std::string> keys;
  try {
    keys = ReadScriptList(listText);
  } catch (const std::exception& error) {
    engine::LogError(fmt::format("LuaManager: the script list {0} is not a list of keys: {1}",
                                 kScriptListKey, error.what()));
    co_return;
  }
  if (keys.empty()) {
    engine::LogError(fmt::format("LuaManager: the script list {0} has no keys", kScriptListKey));
    co_return;
  }
  co_await engine::NextFrame();
  m_total = static_cast<std::int32_t>(keys.size());
  LuaCache().reserve(keys.size());
  engine::Ref<LuaManager> self(this);
  const Referrer referrer = Referrer::Of(*this);
  // One callback shared by every completion, each of which owns its key.
  const auto shared = std::make_shared<const ProgressCallback>(std::move(progress));
  int index = 1;
  for (std::string& key : keys) {
    // Counting from 1, the loop waits before keys 20, 40 and so on, and before the last key. A
    // list of 45 therefore starts 19, 20, 5 and 1 loads in successive frames, and a list of one
    // waits once too.
    if (index % kLoadsPerFrame == 0 || index >= m_total) co_await engine::NextFrame();
    engine::AsyncOperationHandle handle = ResManager::Instance().ALoadAsync(key, referrer);
    // The key is moved into the completion only after the load has been started with it.
    auto complete = [self, key = std::move(key),
                     shared](const engine::AsyncOperationHandle& done) mutable {
      if (!self) return;
      try {
        self->OnScriptLoaded(std::move(key), done, *shared);
      } catch (const engine::lua::LuaError&) {
        // "Main" failed and was reported; the completion stops here.
      }
    };
    // An invalid handle is completed on the spot and counted as a failure. If it were skipped,
    // m_current would not reach m_total and "Main" would not be loaded.
    if (handle.IsValid()) {
      handle.Completed(std::move(complete));
    } else {
      complete(handle);
    }
    ++index;
  }
  co_await engine::NextFrame();
}

namespace {

// The list in the compact form the content builder writes ({"target":[...]} of plain texts),
// read directly; nothing for any other form.
std::optional<std::vector<std::string>> ScanWrittenScriptList(std::string_view listText) {
  engine::CompactJsonScan scan(listText);
  std::vector<std::string> keys;
  const bool listed =
      scan.Take(R"({"target":[)") && scan.ListRest([&] { return scan.Text(keys.emplace_back()); });
  // Whatever follows the list other than one closing brace, such as a second "target" member,
  // gives the text up to the JSON reader.
  if (!listed || !scan.Take("}") || !scan.AtEnd()) return std::nullopt;
  return keys;
}

}  // namespace

std::vector<std::string> LuaManager::ReadScriptList(const std::string& listText) {
  if (auto written = ScanWrittenScriptList(listText)) return std::move(*written);
  // The parsed list is nobody else's: its keys move out instead of being copied.
  return std::move(
      engine::FromJson<Common::Template::Serialization<std::string>>(listText).ToList());
}

// Counts completions, not successes, so a failed script does not hold up the rest. The completion
// that brings m_current to m_total loads "Main", whichever key it belongs to.
void LuaManager::OnScriptLoaded(std::string key, const engine::AsyncOperationHandle& handle,
                                const ProgressCallback& progress) {
  ++m_current;
  // Taken first, because the key is moved into the cache further down.
  const std::string moduleName = ModuleNameOf(key);
  auto script = handle.ResultAs<engine::TextAsset>();
  if (!handle.IsValid() || handle.Status() == engine::AsyncOperationStatus::Failed || !script) {
    ++m_failed;
    engine::LogError(fmt::format("LuaManager: the script {0} failed to load: {1}", key,
                                 handle.OperationException()));
  } else {
    // A key listed twice replaces its own entry but still makes two completions, matching m_total,
    // which counts list entries.
    LuaCache().insert_or_assign(std::move(key), script->Bytes());
  }
  // The state may come from an earlier run with the module still in package.loaded; `require`
  // would then return the old value without running the new bytes.
  UnloadModule(moduleName);
  if (m_current == m_total) {
    engine::LogInfo(
        fmt::format("LuaManager preload done: {0} scripts, {1} failed", m_total, m_failed));
    ReloadMain();
    // The cache has its own byte vectors by now, so the loaded assets can be let go.
    ResManager::Instance().AUnload(Referrer::Of(*this));
  }
  // Comes after ReloadMain, so a caller that sees 1.0 finds "Main" already run.
  if (progress) progress(static_cast<float>(m_current) / static_cast<float>(m_total));
}

void LuaManager::ReportAndThrow(const std::string& error) {
  engine::lua::LuaError failure = engine::lua::LuaError::FromHandled(error);
  LogLuaError(failure.what(), failure.Traceback());
  throw failure;
}

void LuaManager::LoadMain() {
  lua_State* L = LuaEnv();
  if (!L) return;
  // Goes through `require`, which runs a module once; ReloadMain clears the package.loaded entry
  // first so that it runs again.
  if (engine::Status loaded = m_pLuaEnv->DoString("require 'Main'", "chunk"); !loaded) {
    ReportAndThrow(loaded.error().message);
  }
  struct Global {
    const char* name;
    engine::lua::LuaFunction* field;
  };
  for (const Global& global :
       {Global{"Awake", nullptr}, Global{"Init", &m_pInit}, Global{"Update", &m_pUpdate},
        Global{"LateUpdate", &m_pLateUpdate}, Global{"Quit", &m_pQuit},
        Global{"Destory", &m_pDestory}, Global{"Pause", &m_pPause}}) {
    // "Awake" has no field because it is called once below and not kept.
    if (!global.field) continue;
    lua_getglobal(L, global.name);
    if (lua_isfunction(L, -1)) *global.field = engine::lua::LuaFunction(L, -1);
    lua_pop(L, 1);
  }
  lua_getglobal(L, "Awake");
  bool hasAwake = lua_isfunction(L, -1);
  engine::lua::LuaFunction awake =
      hasAwake ? engine::lua::LuaFunction(L, -1) : engine::lua::LuaFunction();
  lua_pop(L, 1);
  if (hasAwake) {
    try {
      awake.Call<void>();
    } catch (const engine::lua::LuaError& failure) {
      LogLuaError(failure.what(), failure.Traceback());
      // Rethrowing skips the line that sets bInitCompleted.
      throw;
    }
  }
  bInitCompleted = true;
}

void LuaManager::SafeDoString(const std::string& script) {
  if (!LuaEnv()) return;
  if (engine::Status done = m_pLuaEnv->DoString(script, "chunk"); !done) {
    engine::lua::LuaError failure = engine::lua::LuaError::FromHandled(done.error().message);
    LogLuaError(failure.what(), failure.Traceback());
  }
}

// Drops just the package.loaded entry. The cached bytes and the globals the module has set stay,
// so the next `require` runs the cached script again.
void LuaManager::UnloadModule(const std::string& name) {
  lua_State* L = LuaEnv();
  if (!L) return;
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaded");
  lua_pushnil(L);
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 2);
}

// Takes a cache key, not a module name. The chunk runs directly and its results are dropped;
// package.loaded is not touched, so holders of the module's earlier value keep it.
void LuaManager::ReloadModule(const std::string& key) {
  auto& cache = LuaCache();
  auto found = cache.find(key);
  if (found == cache.end()) throw std::out_of_range("No cached script " + key);
  lua_State* L = LuaEnv();
  if (!L) throw std::logic_error("The Lua state is not open");
  const auto& bytes = found->second;
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), "chunk") !=
      LUA_OK) {
    std::size_t length = 0;
    // The length keeps a message with a NUL in it whole, and the text is copied before the pop,
    // after which Lua may collect it.
    const char* text = lua_tolstring(L, -1, &length);
    engine::lua::LuaError failure(std::string(text, length), {});
    lua_pop(L, 1);
    throw failure;
  }
  if (engine::Status ran = engine::lua::CallLua(L, 0, 0); !ran) {
    throw engine::lua::LuaError::FromHandled(ran.error().message);
  }
}

void LuaManager::ReloadMain() {
  if (LuaEnv()) UnloadModule("Main");
  LoadMain();
}

void LuaManager::SetDispathcLuaEventFunc(engine::lua::LuaFunction dispatcher) {
  m_pDispatcher = std::move(dispatcher);
}

void LuaManager::DispathcLuaEvent(const std::vector<LuaEventArgument>& args) {
  if (!LuaEnv() || !m_pDispatcher.IsSet()) return;
  m_pDispatcher.CallWith([&args](lua_State* L) { return engine::lua::PushEvent(L, args); });
}

// A failing function stays bound, so a faulty "Update" is called and reported again next frame. A
// null `push` stands for no arguments.
void LuaManager::CallGlobal(const engine::lua::LuaFunction& function,
                            const std::function<int(lua_State*)>& push) {
  if (!LuaEnv() || !function.IsSet()) return;
  try {
    function.CallWith(push);
  } catch (const engine::lua::LuaError& failure) {
    LogLuaError(failure.what(), failure.Traceback());
  }
}

void LuaManager::RequireDispose() {
  if (LuaEnv() && ScriptsLoaded()) SafeDoString("require 'Dispose'");
}

std::unique_ptr<engine::lua::LuaRuntime> LuaManager::ReleaseLuaEnv() {
  ResetCallbacks();
  m_pDispatcher = {};
  return std::move(m_pLuaEnv);
}

void LuaManager::Dispose() {
  if (!LuaEnv()) return;
  RequireDispose();
  ReleaseLuaEnv()->Close();
}

void LuaManager::DisposeFromLua() {
  if (!LuaEnv()) return;
  RequireDispose();
  m_closingEnvs.push_back(ReleaseLuaEnv());
  // Marks the state as gone for Lua functions held elsewhere, although it is still open for the
  // script now running.
  m_closingEnvs.back()->ExpireLifetime();
  // A host being destroyed closes it in OnDestroy, after the call has returned.
  if (!engine::Moments::Destroying(*this)) StartRoutine(CloseAtEndOfFrame());
}

engine::Routine LuaManager::CloseAtEndOfFrame() {
  co_await engine::EndOfFrame();
  // Clears the whole list: if two states were disposed in one frame, the first routine closes both
  // and the second finds nothing.
  m_closingEnvs.clear();
}

void LuaManager::Start() { StartRoutine(InitWhenReady()); }

// Runs once per Start, so a later restart calls "Awake" again but not "Init".
engine::Routine LuaManager::InitWhenReady() {
  co_await engine::Until([this] { return bInitCompleted; });
  CallGlobal(m_pInit, nullptr);
}

void LuaManager::Update() {
  const double deltaTime = GetWorld().GetTime().DeltaTime();
  CallGlobal(m_pUpdate, [deltaTime](lua_State* L) {
    lua_pushnumber(L, deltaTime);
    return 1;
  });
  // Tested again because the "Update" just called may have disposed the state.
  if (LuaEnv()) m_pLuaEnv->Tick();
}

void LuaManager::LateUpdate() {
  const double deltaTime = GetWorld().GetTime().DeltaTime();
  CallGlobal(m_pLateUpdate, [deltaTime](lua_State* L) {
    lua_pushnumber(L, deltaTime);
    return 1;
  });
}

void LuaManager::OnApplicationPause(bool paused) {
  CallGlobal(m_pPause, [paused](lua_State* L) {
    lua_pushboolean(L, paused);
    return 1;
  });
}

void LuaManager::OnApplicationQuit() { CallGlobal(m_pQuit, nullptr); }

// The callback comes first, while its modules are still in use. If it disposes the host,
// RequireDispose finds no state and "Dispose" is not required twice.
void LuaManager::OnDisable() {
  CallGlobal(m_pDestory, nullptr);
  RequireDispose();
}

// Also closes states still waiting in m_closingEnvs, for which DisposeFromLua starts no routine
// while the host is being destroyed.
void LuaManager::OnDestroy() {
  LuaCache().clear();
  m_total = m_current = m_failed = 0;
  ResetCallbacks();
  m_pDispatcher = {};
  if (m_pLuaEnv) m_pLuaEnv->Close();
  m_pLuaEnv.reset();
  m_closingEnvs.clear();
}

}  // namespace Common::Utils
