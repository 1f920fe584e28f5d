/*
 * Activates the customer-support SDK once, then passes logins, entrances and push tokens on to it.
 * ActiveSDK stores the caller's callback and starts the initialization; the SDK's event comes back
 * through OnInitialized, which marks the wrapper active and runs that callback. After a login,
 * unread-count events update a number that the game reads at its own pace.
 */
#include "shell/platform/sdk/aihelp_sdk.h"

#include <fmt/format.h>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "engine/device/sdk/support_sdk.h"
#include "shell/platform/sdk/main_thread_continuation.h"
#include "shell/platform/sdk/sdk_settings.h"

namespace Game::SDK {

namespace {

engine::SupportSdk& Sdk() { return engine::SupportSdkOf(engine::World::Current()); }

// The event's data and acknowledgement are not needed.
void OnInitialized(const std::string&, std::function<void()>) {
  // Lowered before the callback runs, so the callback sees the initialization as finished.
  AIHelpSDK::State().m_initializing = false;
  AIHelpSDK::InitializedCallback();
}

void OnUnreadCount(const std::string& json, std::function<void()>) {
  // With exceptions turned off, malformed text yields a discarded value, which the object test
  // below rejects.
  const engine::Json event = engine::Json::parse(json, nullptr, false);
  if (!event.is_object()) return;
  const auto count = event.find("taskCount");
  // A missing count or one such as "4" in quotes leaves the previous number standing.
  if (count == event.end() || !count->is_number_integer()) return;
  AIHelpSDK::State().m_unreadMessageArrived = count->get<std::int32_t>();
  engine::LogInfo(fmt::format("AIHELP m_unreadMessageArrived {0} {1}",
                              AIHelpSDK::State().m_unreadMessageArrived, json));
}

}  // namespace

AIHelpSDK::Fields& AIHelpSDK::State() { return engine::World::Current().Service<Fields>(); }

bool AIHelpSDK::IsActive() { return State().m_isActive; }

void AIHelpSDK::ActiveSDK(std::function<void()> cb) {
  Fields& state = State();
  if (state.m_isActive) {
    engine::LogInfo("+++=====m_isActive====");
    if (cb) cb();
    return;
  }
  engine::LogInfo("+++=====m_initializedCallback====");
  // Stored even while initializing: if A and then B are passed, only B runs.
  state.m_initializedCallback = std::move(cb);
  if (state.m_initializing) return;
  state.m_initializing = true;
  Sdk().EnableLogging(true);
  // The listener must be in place before Initialize, or an early event would be missed.
  Sdk().RegisterEventListener(engine::SupportEventType::Initialization,
                              OnMainThread(&OnInitialized));
  Sdk().Initialize(SdkSettings::Text(SdkSettings::kAIHelpDomain),
                   SdkSettings::Text(SdkSettings::kAIHelpAppId));
}

void AIHelpSDK::InitializedCallback() {
  Fields& state = State();
  // Set before the callback runs, so calls the callback makes to this wrapper are not ignored.
  state.m_isActive = true;
  if (!state.m_initializedCallback) return;
  // Moved out and cleared first, so that a repeated InitializedCallback, even from inside the
  // callback, does not run it twice.
  std::function<void()> callback = std::move(state.m_initializedCallback);
  state.m_initializedCallback = nullptr;
  callback();
  engine::LogInfo("+++=====InitializedCallback====");
}

void AIHelpSDK::SetUserInfo(const std::string& playerName, const std::string& playerUid,
                            const std::string& serverId, const std::string& tags) {
  if (!IsActive()) return;
  Sdk().Login({playerUid, {playerName, tags, serverId}});
  // Registered ahead of the fetch so that a resulting count event finds its listener.
  Sdk().RegisterEventListener(engine::SupportEventType::MessageArrival,
                              OnMainThread(&OnUnreadCount));
  Sdk().FetchUnreadMessageCount();
}

void AIHelpSDK::ShowConversation() {
  engine::LogInfo(std::string("+++=====ShowConversation====") + engine::BoolText(IsActive()));
  if (IsActive()) Sdk().Show("E002");
}

void AIHelpSDK::ShowFAQs() {
  if (IsActive()) Sdk().Show("E001");
}

std::int32_t AIHelpSDK::GetNotificationMessageCount() { return State().m_unreadMessageArrived; }

void AIHelpSDK::SetPushTokenAndPlatform(const std::string& token) {
  if (IsActive()) Sdk().SetPushToken(token, engine::SupportPushPlatform::FIREBASE);
}

}  // namespace Game::SDK
