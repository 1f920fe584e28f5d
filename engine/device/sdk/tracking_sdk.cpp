#include "engine/device/sdk/tracking_sdk.h"

#include "engine/core/world.h"

namespace engine {

TrackingSdk& TrackingSdkOf(World& world) { return world.Service<RecordingTrackingSdk>(); }

}  // namespace engine
