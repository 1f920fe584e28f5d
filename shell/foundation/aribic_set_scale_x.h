#pragma once

#include "engine/core/component.h"

// Mirrors its object horizontally while right-to-left mirroring is on. The switch is one per
// World; a component applies it when created and when refreshed, so flipping the switch alone
// leaves existing components as they are.
class AribicSetScaleX : public engine::Behaviour {
  ENGINE_COMPONENT(AribicSetScaleX)

 public:
  static void SetEnabled(bool b);
  static bool ActiveAll();

  float ScaleX() const { return m_aribicScaleX; }
  // An equal value changes nothing; another is stored and applied.
  void SetScaleX(float value);
  // The local x scale becomes m_aribicScaleX while mirroring is on, else the creation value.
  void UpdateScaleValue();

  void Fields(engine::FieldSink& sink) override;

 protected:
  void Awake() override;

  float m_aribicScaleX = -1.0f;

 private:
  float ori_scaleX = 1.0f;
  bool m_activeMe = false;
};
