#pragma once

namespace engine {

// The World's current quality level (a World service): 0 is the lowest. Settable by the
// application and by tests; what a level means is for the code that reads it.
class QualitySettings {
 public:
  int GetQualityLevel() const { return level_; }
  void SetQualityLevel(int level) { level_ = level; }

 private:
  int level_ = 0;
};

}  // namespace engine
