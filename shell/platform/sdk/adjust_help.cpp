/*
 * Forwards the game's analytics calls to the attribution SDK of the current world. Start
 * configures and launches the SDK once and then raises a flag that the tracking, push-token and id
 * calls check first. An event goes out either at once through trackEvent, or is staged by
 * NewtrackEvent, filled in by the parameter calls and sent by SendTrackEvent. A change of
 * attribution only raises a second flag, which stays up until SetIsAttributionChange lowers it.
 */
#include "shell/platform/sdk/adjust_help.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/global_singleton.h"
#include "shell/platform/sdk/sdk_settings.h"

namespace Game::SDK {

namespace {

// Held as a service of the current world, so a new world begins uninitialized and with no staged
// event.
struct AdjustState {
  bool isInitialized = false;
  bool m_isAttChanged = false;
  std::optional<engine::AttributionEvent> m_curEvent;
};

AdjustState& State() { return engine::World::Current().Service<AdjustState>(); }
engine::AttributionSdk& Sdk() { return engine::AttributionSdkOf(engine::World::Current()); }

// The staged event, when the SDK runs and one is staged.
engine::AttributionEvent* Staged() {
  AdjustState& state = State();
  return state.isInitialized && state.m_curEvent ? &*state.m_curEvent : nullptr;
}

engine::AttributionEvent EventOf(const std::string& token) {
  engine::AttributionEvent event;
  event.token = token;
  return event;
}

// The persistent "UGlobalGameObject" (found or made), as every global manager finds it.
using GlobalObject = Common::Template::UGlobalSingleton<engine::AttributionSdkHost>;

}  // namespace

void AdjustHelp::Start() {
  AdjustState& state = State();
  if (state.isInitialized) return;
  const std::optional<std::string> gateway = GameDefine::VersionInfo::CurGateway();
  // The match is exact and case-sensitive: "android2", "Android" or no gateway at all select the
  // sandbox with debug logging.
  const bool production = gateway == "android" || gateway == "ios";
  GlobalObject::GlobalGameObject().AddComponent<engine::AttributionSdkHost>();
  engine::AttributionConfig config;
  config.appToken = SdkSettings::Text(SdkSettings::kAdjustAppToken);
  config.environment = production ? engine::AttributionEnvironment::Production
                                  : engine::AttributionEnvironment::Sandbox;
  // The SDK is given the name of the object that has just received the host component, so the two
  // must stay the same object.
  config.callbackObjectName = GlobalObject::kGlobalObjectName;
  config.attributionChanged = &AttributionChangedCallback;
  config.costDataInAttribution = true;
  config.logLevel =
      production ? engine::AttributionLogLevel::Suppress : engine::AttributionLogLevel::Debug;
  Sdk().Start(std::move(config));
  // Sent straight to the SDK, because trackEvent would drop it while the flag set on the next line
  // is still false.
  Sdk().TrackEvent(EventOf(SdkSettings::Text(SdkSettings::kAdjustStartEventToken)));
  state.isInitialized = true;
}

void AdjustHelp::trackEvent(const std::string& eventKey, float eventValue) {
  if (!isInitialized()) return;
  engine::AttributionEvent event = EventOf(eventKey);
  // A value of 0.99 is sent as 0.99 USD, while 0 and negative values leave the revenue unset
  // rather than zero.
  if (eventValue > 0) event.revenue = engine::AttributionRevenue{eventValue, "USD"};
  Sdk().TrackEvent(event);
}

void AdjustHelp::NewtrackEvent(const std::string& eventName) {
  if (!isInitialized()) return;
  State().m_curEvent = EventOf(eventName);
}

void AdjustHelp::AddCallbackParameter(const std::string& key, const std::string& value) {
  // Pairs are appended, so a key added twice is kept twice.
  if (engine::AttributionEvent* event = Staged())
    event->callbackParameters.emplace_back(key, value);
}

void AdjustHelp::AddPartnerParameter(const std::string& key, const std::string& value) {
  if (engine::AttributionEvent* event = Staged()) event->partnerParameters.emplace_back(key, value);
}

void AdjustHelp::SetCallbackId(const std::string& callbackID) {
  if (engine::AttributionEvent* event = Staged()) event->callbackId = callbackID;
}

void AdjustHelp::SendTrackEvent() {
  if (!isInitialized()) return;
  AdjustState& state = State();
  if (state.m_curEvent) Sdk().TrackEvent(*state.m_curEvent);
  // With the slot empty, a second send does nothing and later parameter calls find no event to
  // change.
  state.m_curEvent.reset();
}

void AdjustHelp::SetAdjustToken(const std::string& token) {
  if (isInitialized()) Sdk().SetPushToken(token);
}

std::string AdjustHelp::GetAdjustAdid() {
  if (!isInitialized()) return "";
  // An empty string therefore means either that Start has not run or that the SDK has no id yet.
  return Sdk().Adid().value_or("");
}

void AdjustHelp::AttributionChangedCallback(const engine::AttributionRecord&) {
  engine::LogInfo("Attribution changed!");
  State().m_isAttChanged = true;
}

bool AdjustHelp::IsAttributionChange() { return State().m_isAttChanged; }

void AdjustHelp::SetIsAttributionChange(bool changed) { State().m_isAttChanged = changed; }

std::optional<engine::AttributionRecord> AdjustHelp::GetAttribution() {
  return Sdk().Attribution();
}

bool AdjustHelp::isInitialized() { return State().isInitialized; }

}  // namespace Game::SDK
