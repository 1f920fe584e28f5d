#pragma once

#include <optional>
#include <string>

#include "engine/device/sdk/attribution_sdk.h"

namespace Game::SDK {

// The attribution SDK's wrapper. Until Start has run every operation but GetAttribution,
// AttributionChangedCallback and IsAttributionChange is ignored (or gives its neutral value).
class AdjustHelp {
 public:
  AdjustHelp() = delete;

  static void Start();
  // Revenue in "USD" only for a value above 0.
  static void trackEvent(const std::string& eventKey, float eventValue);
  // A new staged event, replacing any staged one.
  static void NewtrackEvent(const std::string& eventName);
  static void AddCallbackParameter(const std::string& key, const std::string& value);
  static void AddPartnerParameter(const std::string& key, const std::string& value);
  static void SetCallbackId(const std::string& callbackID);
  // Tracks the staged event, if any, and clears the slot.
  static void SendTrackEvent();
  static void SetAdjustToken(const std::string& token);
  static std::string GetAdjustAdid();
  static void AttributionChangedCallback(const engine::AttributionRecord& attribution);
  static bool IsAttributionChange();
  static void SetIsAttributionChange(bool changed);
  static std::optional<engine::AttributionRecord> GetAttribution();

  static bool isInitialized();
};

}  // namespace Game::SDK
