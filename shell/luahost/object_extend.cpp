/*
 * Offers null tests on engine references and draws a circle through a line renderer in two stages.
 * DrawCircle sets up the renderer and its point count at once, then asks the resource manager for
 * a material copy. The callback finishes the job with the material, the colour and the points from
 * CirclePoints, and carries its own arguments because the call may have returned by then.
 */
#include "shell/luahost/object_extend.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/material_util.h"

namespace Common::Extend {

namespace {

// The loop includes the last index, so the first point is repeated to close the outline: radius 2
// with 4 segments goes by quarter turns through (2,0,0), (0,0,2), (-2,0,0), (0,0,-2) and back to
// (2,0,0). The lower bound of 1 keeps zero segments from dividing by zero; they yield a single
// point.
std::vector<engine::Vector3> CirclePoints(float radius, int segments) {
  const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(std::max(segments, 1));
  std::vector<engine::Vector3> points;
  float angle = 0.0f;
  for (int i = 0; i <= segments; ++i) {
    points.emplace_back(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
    angle += step;
  }
  return points;
}

}  // namespace

bool ObjectExtend::IsNull(const engine::Ref<engine::Object>& obj) { return obj == nullptr; }

bool ObjectExtend::IsNull(const engine::Ref<engine::Transform>& trs) { return trs == nullptr; }

bool ObjectExtend::IsNull(const engine::Ref<engine::Component>& component) {
  return component == nullptr;
}

bool ObjectExtend::IsNull(const engine::Ref<engine::Renderer>& renderer) {
  engine::LogInfo("IsNull method called for Renderer");
  return renderer == nullptr;
}

void ObjectExtend::DrawCircle(engine::SceneObject& go, float radius, int segments,
                              engine::Color color) {
  engine::Ref<engine::LineRenderer> line = go.GetComponent<engine::LineRenderer>();
  if (line == nullptr) line = go.AddComponent<engine::LineRenderer>();
  // Positions are relative to the object, so the circle moves with it.
  line->SetUseWorldSpace(false);
  line->SetWidthMultiplier(kCircleWidth);
  line->SetPositionCount(segments + 1);
  Common::Utils::ResManager::Instance().AInstantiateObjectAsync(
      kCircleMaterialPath, [line, radius, segments, color](engine::Ref<engine::Object> copy) {
        const auto material = copy.As<engine::Material>().Lock();
        if (line == nullptr || !material) return;
        line->SetSharedMaterial(material);
        Common::Utils::MaterialUtil::SetRendererPropertyColor(*line, "_Color", color, 0);
        // Its own points: a copy for an earlier call may arrive after a later call's count.
        line->SetPositions(CirclePoints(radius, segments));
      });
}

}  // namespace Common::Extend
