/*
 * Switches an object's local x scale between its creation value and its mirrored value, following
 * a flag kept as a service of the current World.
 */
#include "shell/foundation/aribic_set_scale_x.h"

#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace {

struct MirroringSwitch {
  bool _ActiveAll = false;
};

MirroringSwitch& Switch() { return engine::World::Current().Service<MirroringSwitch>(); }

}  // namespace

void AribicSetScaleX::SetEnabled(bool b) { Switch()._ActiveAll = b; }

bool AribicSetScaleX::ActiveAll() { return Switch()._ActiveAll; }

void AribicSetScaleX::SetScaleX(float value) {
  if (value == m_aribicScaleX) return;
  m_aribicScaleX = value;
  UpdateScaleValue();
}

void AribicSetScaleX::UpdateScaleValue() {
  engine::Transform& transform = GetTransform();
  engine::Vector3 scale = transform.LocalScale();
  scale.x = ActiveAll() ? m_aribicScaleX : ori_scaleX;
  transform.SetLocalScale(scale);
}

void AribicSetScaleX::Awake() {
  // Must be read before the update below, which may overwrite x; a refresh after mirroring is
  // switched off restores this value.
  ori_scaleX = GetTransform().LocalScale().x;
  UpdateScaleValue();
}

void AribicSetScaleX::Fields(engine::FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("m_aribicScaleX", m_aribicScaleX);
  sink("m_activeMe", m_activeMe);
}
