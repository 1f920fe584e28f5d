#pragma once

#include <string>
#include <vector>

namespace engine {

class World;

// The install-tracking SDK: started once with the build's app key and a channel id.
class TrackingSdk {
 public:
  virtual ~TrackingSdk() = default;
  virtual void Init(std::string appKey, std::string channelId) = 0;
};

// This build's tracking SDK: records each start.
class RecordingTrackingSdk final : public TrackingSdk {
 public:
  struct Start {
    std::string appKey;  // a credential: never logged
    std::string channelId;
  };

  void Init(std::string appKey, std::string channelId) override {
    starts.push_back({std::move(appKey), std::move(channelId)});
  }

  std::vector<Start> starts;
};

TrackingSdk& TrackingSdkOf(World& world);

}  // namespace engine
