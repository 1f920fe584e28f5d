/*
 * Exposes the SDK wrappers, the notification center and the SDK manager to Lua scripts.
 * AddSdkLuaBindings registers BindSdk, which passes one binder through a function for each group
 * of types. Most methods are bound directly; small lambdas stand in where a script may pass nil
 * for a callback or where a field has to be read from the current state. App event parameters get
 * a conversion of their own, from a Lua table to a JSON object.
 */
#include "shell/platform/sdk/bind_sdk.h"

#include <functional>
#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/lua/binding/binder.h"
#include "engine/lua/binding/lua_function.h"
#include "shell/platform/bind_platform.h"
#include "shell/platform/sdk/adjust_help.h"
#include "shell/platform/sdk/aihelp_sdk.h"
#include "shell/platform/sdk/android_sdk_util.h"
#include "shell/platform/sdk/facebook_util.h"
#include "shell/platform/sdk/firebase_help.h"
#include "shell/platform/sdk/notification_center.h"
#include "shell/platform/sdk/sdk_manager.h"
#include "shell/platform/sdk/tap_tap_util.h"

namespace Game::SDK {

namespace {

// An app event's parameters: a Lua table of text keys and any values (nil for none).
struct AppEventParameters {
  // Starts as an empty object rather than null, so an event without parameters still carries an
  // object.
  engine::Json json = engine::Json::object();
};

}  // namespace
}  // namespace Game::SDK

namespace engine::lua {

// Teaches the binder to take the parameters as an ordinary argument; FBLogAppEvent below relies on
// it. Specializations must sit in the template's own namespace, which is why the file leaves
// Game::SDK here.
template <>
struct Stack<Game::SDK::AppEventParameters> {
  static Game::SDK::AppEventParameters Check(lua_State* L, int index) {
    Game::SDK::AppEventParameters parameters;
    if (lua_isnoneornil(L, index)) return parameters;
    // A relative index such as -1 would point at another slot as soon as the loop pushes a key, so
    // it is made absolute first.
    index = lua_absindex(L, index);
    // Anything but a table raises a Lua error in the calling script.
    luaL_checktype(L, index, LUA_TTABLE);
    // A nil key tells lua_next to begin with the first entry.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      // Makes a converted copy on the stack. Converting the key in place with lua_tolstring would
      // turn a numeric key into a string and confuse the next lua_next.
      const std::string key = luaL_tolstring(L, -2, nullptr);
      // Removes the copy, which brings the entry's value back to the top at -1.
      lua_pop(L, 1);
      // Keys are unique only as text: the number 1 and the string "1" share one entry, and
      // whichever is visited later wins.
      engine::Json& value = parameters.json[key];
      if (lua_isboolean(L, -1)) {
        value = static_cast<bool>(lua_toboolean(L, -1));
      } else if (lua_isinteger(L, -1)) {
        // Tested before the general number case so that 2 stays an integer in the JSON, while 1.5
        // falls through to the next branch.
        value = lua_tointeger(L, -1);
      } else if (lua_type(L, -1) == LUA_TNUMBER) {
        // The branch compares the actual type, because lua_isnumber would also accept the string
        // "2", which has to stay text.
        value = lua_tonumber(L, -1);
      } else {
        // Strings are copied as they are; other values, such as nested tables, become whatever
        // text Lua's tostring gives them.
        value = std::string(luaL_tolstring(L, -1, nullptr));
        lua_pop(L, 1);
      }
      // Drops the value but leaves the key, from which lua_next finds the following entry.
      lua_pop(L, 1);
    }
    return parameters;
  }
  // Accepts the same arguments that Check can convert: nothing, nil or a table.
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || lua_istable(L, index);
  }
};

}  // namespace engine::lua

namespace Game::SDK {

namespace {

using Callback = std::optional<std::function<void()>>;

// Binds the attribution record with its wrapper, and the Firebase wrapper beside them.
void BindAttribution(engine::lua::Binder& binder) {
  using R = engine::AttributionRecord;
  binder.ValueClass<R>("Game.SDK.AdjustAttribution")
      .Property("trackerToken", &R::trackerToken)
      .Property("trackerName", &R::trackerName)
      .Property("network", &R::network)
      .Property("campaign", &R::campaign)
      .Property("adgroup", &R::adgroup)
      .Property("creative", &R::creative)
      .Property("clickLabel", &R::clickLabel);
  using A = AdjustHelp;
  // isInitialized is given a getter alone, whereas IsAttributionChange also has a setter, so a
  // script can lower the flag after handling a change.
  binder.Class<A>("Game.SDK.AdjustHelp")
      .StaticMethod("Start", &A::Start)
      .StaticMethod("trackEvent", &A::trackEvent)
      .StaticMethod("NewtrackEvent", &A::NewtrackEvent)
      .StaticMethod("AddCallbackParameter", &A::AddCallbackParameter)
      .StaticMethod("AddPartnerParameter", &A::AddPartnerParameter)
      .StaticMethod("SetCallbackId", &A::SetCallbackId)
      .StaticMethod("SendTrackEvent", &A::SendTrackEvent)
      .StaticMethod("SetAdjustToken", &A::SetAdjustToken)
      .StaticMethod("GetAdjustAdid", &A::GetAdjustAdid)
      .StaticMethod("AttributionChangedCallback", &A::AttributionChangedCallback)
      .StaticMethod("GetAttribution", &A::GetAttribution)
      .StaticProperty("isInitialized", &A::isInitialized)
      .StaticProperty("IsAttributionChange", &A::IsAttributionChange, &A::SetIsAttributionChange);
  using F = FirebaseHelp;
  binder.Class<F>("Game.SDK.FirebaseHelp")
      .StaticMethod("Start", &F::Start)
      .StaticMethod("InitAnalytics", &F::InitAnalytics)
      .StaticMethod("InitCrashlytics", &F::InitCrashlytics)
      .StaticMethod("SetUserID", &F::SetUserID)
      .StaticMethod("AnalyticsAddEventParam", &F::AnalyticsAddEventParam)
      .StaticMethod("AnalyticsLogEvent", &F::AnalyticsLogEvent)
      .StaticMethod("DebugLog", &F::DebugLog)
      .StaticMethod("IsInteger", &F::IsInteger)
      .StaticMethod("IsNumber", &F::IsNumber);
}

// The lambdas take callbacks as optionals and turn nil into an empty std::function, so a script
// may leave out the handlers it does not need.
void BindFacebook(engine::lua::Binder& binder) {
  using T = engine::SocialAccessToken;
  binder.ValueClass<T>("Game.SDK.AccessToken")
      .Property("UserId", &T::userId)
      .Property("TokenString", &T::tokenString);
  using F = FacebookUtil;
  // ShareLink also takes its link and picture as optionals and passes them on as such, so a nil
  // address reaches the wrapper instead of being replaced here.
  binder.Class<F>("Game.SDK.FacebookUtil")
      .StaticProperty("FBLog", [] { return std::string(F::FBLog); })
      .StaticMethod("Init", &F::Init)
      .StaticMethod("Login",
                    [](std::optional<F::LoginSucceed> succeed, std::optional<F::Failed> failed) {
                      F::Login(succeed.value_or(nullptr), failed.value_or(nullptr));
                    })
      .StaticMethod("LogOut", &F::LogOut)
      .StaticMethod("ShareLink",
                    [](std::optional<std::string> uri, std::string title, std::string desc,
                       std::optional<std::string> picUri, std::optional<F::ShareSucceed> succeed,
                       std::optional<F::Failed> failed) {
                      F::ShareLink(uri, title, desc, picUri, succeed.value_or(nullptr),
                                   failed.value_or(nullptr));
                    })
      .StaticMethod("GetMyInfo",
                    [](std::optional<F::MyInfo> done) { F::GetMyInfo(done.value_or(nullptr)); })
      .StaticMethod("OnApplicationPause", &F::OnApplicationPause)
      .StaticMethod("FBLogAppEvent",
                    [](const std::string& name, AppEventParameters parameters, float valueToSum) {
                      F::FBLogAppEvent(name, parameters.json, valueToSum);
                    });
}

void BindLoginsAndSupport(engine::lua::Binder& binder) {
  using T = TapTapUtil;
  binder.Class<T>("Game.SDK.TapTapUtil")
      .StaticMethod("Init", &T::Init)
      .StaticMethod("Login", &T::Login)
      .StaticMethod("LogOut", &T::LogOut)
      .StaticMethod("GetAccessToken", &T::GetAccessToken)
      .StaticMethod("TapTapLogin", &T::TapTapLogin)
      .StaticMethod("GetProfile", &T::GetProfile);
  using A = AIHelpSDK;
  // The fields go through State() on each access, so a script sees the current world's values and
  // not a copy made at binding time. Writes skip the activation steps: setting m_isActive opens
  // the guarded calls without initializing the SDK, and assigning nil to m_initializedCallback
  // removes the stored callback.
  binder.Class<A>("Game.SDK.AIHelpSDK")
      .StaticProperty(
          "m_isActive", [] { return A::State().m_isActive; },
          [](bool active) { A::State().m_isActive = active; })
      .StaticProperty(
          "m_unreadMessageArrived", [] { return A::State().m_unreadMessageArrived; },
          [](std::int32_t count) { A::State().m_unreadMessageArrived = count; })
      .StaticProperty(
          // Whether a callback is stored: a stored callback cannot cross back to Lua.
          "m_initializedCallback", [] { return bool(A::State().m_initializedCallback); },
          [](Callback callback) { A::State().m_initializedCallback = callback.value_or(nullptr); })
      .StaticProperty(
          "m_initializing", [] { return A::State().m_initializing; },
          [](bool initializing) { A::State().m_initializing = initializing; })
      .StaticMethod("IsActive", &A::IsActive)
      .StaticMethod("ActiveSDK", [](Callback cb) { A::ActiveSDK(cb.value_or(nullptr)); })
      .StaticMethod("InitializedCallback", &A::InitializedCallback)
      .StaticMethod("SetUserInfo", &A::SetUserInfo)
      .StaticMethod("ShowConversation", &A::ShowConversation)
      .StaticMethod("ShowFAQs", &A::ShowFAQs)
      .StaticMethod("GetNotificationMessageCount", &A::GetNotificationMessageCount)
      .StaticMethod("SetPushTokenAndPlatform", &A::SetPushTokenAndPlatform);
  using B = AndroidSdkUtil;
  binder.Class<B>("Game.SDK.AndroidSdkUtil")
      .StaticMethod("Bilibili_Login", &B::Bilibili_Login)
      .StaticMethod("Bilibili_Logout", &B::Bilibili_Logout)
      .StaticMethod("Bilibili_NotifyZone", &B::Bilibili_NotifyZone)
      .StaticMethod("Bilibili_CreateRole", &B::Bilibili_CreateRole);
}

// Though bound from here, the notification center appears to scripts under Game.Plat, following
// its C++ namespace.
void BindNotifications(engine::lua::Binder& binder) {
  using N = Plat::NotificationCenter;
  // A nil callback is passed on as an empty function.
  binder.Class<N>("Game.Plat.NotificationCenter")
      .StaticMethod("RegisterNotification",
                    [](std::optional<std::function<void(const std::string&)>> cb) {
                      N::RegisterNotification(cb.value_or(nullptr));
                    })
      .StaticMethod("CancelAllNotifications", &N::CancelAllNotifications)
      .StaticMethod("AddLocalNotification", &N::AddLocalNotification)
      .StaticMethod("AddLocalNotificationAndroid", &N::AddLocalNotificationAndroid);
}

// Binds the enum of SDK kinds and the manager that works across them.
void BindManager(engine::lua::Binder& binder) {
  // Scripts see these names as they are written here, so renaming a C++ enumerator must not change
  // the text.
  binder.Enum<SDK>("Game.SDK.SDK", {{"Invalid", SDK::Invalid},
                                    {"Facebook", SDK::Facebook},
                                    {"FireBase", SDK::FireBase},
                                    {"Adjust", SDK::Adjust},
                                    {"TapTap", SDK::TapTap}});
  using M = SDKManager;
  // The instance is looked up on each read. The three enable flags belong to the instance but are
  // offered on the class, so a script writes SDKManager.m_enableAdjust, while the methods need
  // SDKManager.Instance with a colon call.
  binder.Class<M>("Game.SDK.SDKManager")
      .StaticProperty("Instance", [] { return &M::Instance(); })
      .StaticProperty("m_enableFacebook", [] { return M::Instance().m_enableFacebook; })
      .StaticProperty("m_enableFirebase", [] { return M::Instance().m_enableFirebase; })
      .StaticProperty("m_enableAdjust", [] { return M::Instance().m_enableAdjust; })
      .Method("InitAll", &M::InitAll)
      .Method("Login", &M::Login)
      .Method("LogOut", &M::LogOut)
      .Method("Share", &M::Share)
      .Method("TrackEvent", &M::TrackEvent)
      .Method("OnApplicationPause", &M::OnApplicationPause);
}

}  // namespace

// Needs a Lua state; the types land under the full names given in the calls above, whatever name
// the registration uses.
void BindSdk(lua_State* L) {
  engine::lua::Binder binder(L);
  BindAttribution(binder);
  BindFacebook(binder);
  BindLoginsAndSupport(binder);
  BindNotifications(binder);
  BindManager(binder);
}

void AddSdkLuaBindings(engine::lua::LuaBindings& bindings) {
  Plat::AddPlatformLuaBindings(bindings);
  // Only the function is handed over here; the binder is created when BindSdk is called with a
  // state.
  bindings.Add("Game.SDK", BindSdk);
}

}  // namespace Game::SDK
