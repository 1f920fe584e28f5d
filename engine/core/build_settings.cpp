/*
 * Loads the build's settings file into a JSON object when BuildSettings is constructed and answers
 * lookups from that copy, so later changes to the file go unnoticed. Loading always ends with an
 * object, if need be an empty one, and the lookups and Set rely on that. Errors name the path or
 * key but not the value.
 */
#include "engine/core/build_settings.h"

#include "engine/core/file_io.h"
#include "engine/core/world.h"

namespace engine {

namespace {

Json ReadSettingsFile(World& world) {
  const std::string path = world.GetPaths().streamingAssetsPath + "/" + BuildSettings::kFileName;
  Expected<std::string> text = ReadWholeFile(path);
  if (!text) {
    if (!text.error().IsNotFound()) {
      world.GetLog().Error("Build settings cannot be read: " + text.error().message);
    }
    return Json::object();
  }
  // With exceptions switched off, broken JSON gives a discarded value, which is not an object
  // either, so the one check below covers both cases.
  Json parsed = Json::parse(*text, nullptr, false);
  if (!parsed.is_object()) {
    world.GetLog().Error(std::string("Build settings are not a JSON object: ") + path);
    return Json::object();
  }
  return parsed;
}

}  // namespace

BuildSettings::BuildSettings(World& world) : world_(world), values_(ReadSettingsFile(world)) {}

bool BuildSettings::Has(const std::string& key) const { return values_.contains(key); }

std::optional<std::string> BuildSettings::Text(const std::string& key) const {
  auto found = values_.find(key);
  // A value of another type counts as missing here and logs nothing, unlike in TextList.
  if (found == values_.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::vector<std::string> BuildSettings::TextList(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return {};
  std::vector<std::string> texts;
  bool wellFormed = found->is_array();
  if (wellFormed) {
    for (const Json& item : *found) {
      if (!item.is_string()) {
        wellFormed = false;
        break;
      }
      texts.push_back(item.get<std::string>());
    }
  }
  if (!wellFormed) {
    world_.GetLog().Error("Build setting " + key + " is not a list of texts");
    // One wrong item voids the whole list: for ["ok", 3] the "ok" already collected is dropped.
    return {};
  }
  return texts;
}

void BuildSettings::Set(const std::string& key, Json value) { values_[key] = std::move(value); }

}  // namespace engine
