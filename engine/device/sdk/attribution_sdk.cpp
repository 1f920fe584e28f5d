/*
 * Keeps the latest attribution and passes each change to the callback of the most recent start, by
 * way of the main-thread queue.
 */
#include "engine/device/sdk/attribution_sdk.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

void RecordingAttributionSdk::ChangeAttribution(AttributionRecord record) {
  attribution = record;
  if (starts.empty()) return;
  const AttributionConfig& config = starts.back();
  // The lambda owns copies, so a later start cannot invalidate them. The object is looked up when
  // the task runs, so destroying it in between drops the call.
  world_.GetMainThreadQueue().Post(
      [object = config.callbackObjectName, callback = config.attributionChanged, record] {
        if (callback && SceneObject::Find(object)) callback(record);
      });
}

AttributionSdk& AttributionSdkOf(World& world) { return world.Service<RecordingAttributionSdk>(); }

}  // namespace engine
