/*
 * Appends each lifecycle moment to a journal shared by pointer, so that the order of calls across
 * several components can be compared, and throws in a chosen one. The overrides all go through
 * Note. The journal must outlive the component, since OnDestroy writes to it too.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"

namespace engine::test {

// A behaviour that writes "<tag>:<moment>" for every moment it receives.
class Recorder : public Behaviour {
  ENGINE_COMPONENT(Recorder)

 public:
  Recorder() = default;
  Recorder(std::vector<std::string>* journal, std::string tag)
      : journal_(journal), tag_(std::move(tag)) {}

  std::string throwIn;  // moment name that throws

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Note("Quit"); }

 private:
  // The entry is written before the throw, so a failing moment still shows in the journal.
  // `throwIn` is compared with the names passed here, "Pause" rather than "OnApplicationPause";
  // left empty, it matches none.
  void Note(const std::string& moment) {
    if (journal_) journal_->push_back(tag_ + ":" + moment);
    if (moment == throwIn) throw std::runtime_error(tag_ + " failed in " + moment);
  }

  std::vector<std::string>* journal_ = nullptr;
  std::string tag_;
};

}  // namespace engine::test
