#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.h"

namespace engine {

class World;

// The settings a build carries: "build-settings.json" in the packed application folder, read
// once per World on first use. A missing file gives no settings (each reader falls back to its
// own default); a file that is not a JSON object logs one error and gives none either. Values
// may hold secrets, so they are never logged here.
class BuildSettings {
 public:
  static constexpr const char* kFileName = "build-settings.json";

  explicit BuildSettings(World& world);

  bool Has(const std::string& key) const;
  // The text under `key`; none when it is missing or not a text.
  std::optional<std::string> Text(const std::string& key) const;
  // The texts under `key`; empty when it is missing or not a list of texts (an error is logged
  // for a value of the wrong shape).
  std::vector<std::string> TextList(const std::string& key) const;

  // Replaces one value, as if the file had held it (tests, and options of the executables).
  void Set(const std::string& key, Json value);

 private:
  World& world_;
  Json values_ = Json::object();
};

}  // namespace engine
