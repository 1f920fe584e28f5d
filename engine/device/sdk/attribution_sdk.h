#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class World;

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

// Where the service says the install came from.
struct AttributionRecord {
  std::string trackerToken;
  std::string trackerName;
  std::string network;
  std::string campaign;
  std::string adgroup;
  std::string creative;
  std::string clickLabel;
};

struct AttributionConfig {
  std::string appToken;  // a credential: never logged
  AttributionEnvironment environment = AttributionEnvironment::Sandbox;
  AttributionLogLevel logLevel = AttributionLogLevel::Info;
  bool costDataInAttribution = false;
  // The scene object through which the attribution callback is delivered, and the callback.
  std::string callbackObjectName;
  std::function<void(const AttributionRecord&)> attributionChanged;
};

struct AttributionRevenue {
  double amount = 0;
  std::string currency;
};

struct AttributionEvent {
  std::string token;
  std::optional<AttributionRevenue> revenue;
  std::vector<std::pair<std::string, std::string>> callbackParameters;
  std::vector<std::pair<std::string, std::string>> partnerParameters;
  std::string callbackId;
};

// The attribution SDK as the shell calls it.
class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual void Start(AttributionConfig config) = 0;
  virtual void TrackEvent(const AttributionEvent& event) = 0;
  virtual void SetPushToken(std::string token) = 0;
  // The service's device id; none until the service gave one.
  virtual std::optional<std::string> Adid() const = 0;
  virtual std::optional<AttributionRecord> Attribution() const = 0;
};

// The component the attribution SDK keeps on a persistent scene object while it runs.
class AttributionSdkHost : public Component {
  ENGINE_COMPONENT(AttributionSdkHost)
};

// This build's attribution SDK: a stand-in that records what it is given and knows no device
// id or attribution until a test sets them.
class RecordingAttributionSdk final : public AttributionSdk {
 public:
  explicit RecordingAttributionSdk(World& world) : world_(world) {}

  void Start(AttributionConfig config) override { starts.push_back(std::move(config)); }
  void TrackEvent(const AttributionEvent& event) override { trackedEvents.push_back(event); }
  void SetPushToken(std::string token) override { pushTokens.push_back(std::move(token)); }
  std::optional<std::string> Adid() const override { return adid; }
  std::optional<AttributionRecord> Attribution() const override { return attribution; }

  // The service changed the attribution: delivered through the main-thread queue to the
  // started configuration's callback while its callback object exists.
  void ChangeAttribution(AttributionRecord record);

  std::vector<AttributionConfig> starts;
  std::vector<AttributionEvent> trackedEvents;
  std::vector<std::string> pushTokens;
  std::optional<std::string> adid;
  std::optional<AttributionRecord> attribution;

 private:
  World& world_;
};

AttributionSdk& AttributionSdkOf(World& world);

}  // namespace engine
