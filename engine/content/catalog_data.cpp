#include "engine/content/catalog_data.h"

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/core/json.h"

namespace engine {

bool IsSafeRelativeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return false;
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool IsBundleHash(const std::string& hash) {
  if (hash.size() != 32) return false;
  for (unsigned char c : hash) {
    if (!std::isxdigit(c)) return false;
  }
  return true;
}

namespace {

[[noreturn]] void Malformed(const std::string& what) {
  throw std::invalid_argument("Malformed content catalog: " + what);
}

std::optional<AssetBundleRequestOptions> ReadOptions(const Json& data) {
  if (data.is_null()) return std::nullopt;
  AssetBundleRequestOptions options;
  options.hash = data.value("hash", "");
  options.crc = data.value("crc", 0u);
  options.bundleName = data.value("bundleName", "");
  options.bundleSize = data.value("bundleSize", std::int64_t{0});
  options.useCrcForCachedBundle = data.value("useCrcForCachedBundle", false);
  if (!IsBundleHash(options.hash)) Malformed("bundle hash '" + options.hash + "'");
  if (!IsSafeRelativeName(options.bundleName) ||
      options.bundleName.find('/') != std::string::npos) {
    Malformed("bundle name '" + options.bundleName + "'");
  }
  return options;
}

Json WriteOptions(const std::optional<AssetBundleRequestOptions>& options) {
  if (!options) return nullptr;
  return Json{{"hash", options->hash},
              {"crc", options->crc},
              {"bundleName", options->bundleName},
              {"bundleSize", options->bundleSize},
              {"useCrcForCachedBundle", options->useCrcForCachedBundle}};
}

// Builds locations from their entries, dependencies first; refuses cycles and bad indices.
class LocationBuilder {
 public:
  explicit LocationBuilder(const Json& entries) : entries_(entries), built_(entries.size()) {}

  LocationPtr Build(size_t index) {
    if (index >= entries_.size()) Malformed("location index " + std::to_string(index));
    if (built_[index]) return built_[index];
    if (visiting_.count(index)) Malformed("dependency cycle at location " + std::to_string(index));
    visiting_.insert(index);
    const Json& entry = entries_[index];
    if (!entry.is_object()) Malformed("location " + std::to_string(index));
    std::vector<LocationPtr> dependencies;
    for (const Json& dependency : entry.value("dependencies", Json::array())) {
      dependencies.push_back(Build(dependency.get<size_t>()));
    }
    built_[index] = std::make_shared<ResourceLocation>(
        entry.at("primaryKey").get<std::string>(), entry.at("internalId").get<std::string>(),
        entry.at("providerId").get<std::string>(), entry.value("resourceType", "Object"),
        std::move(dependencies), ReadOptions(entry.value("data", Json())));
    visiting_.erase(index);
    return built_[index];
  }

 private:
  const Json& entries_;
  std::vector<LocationPtr> built_;
  std::set<size_t> visiting_;
};

}  // namespace

std::shared_ptr<ResourceLocationMap> ContentCatalogData::Parse(const std::string& text,
                                                               const std::string& locatorId) {
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) Malformed("not a JSON object");
  try {
    const Json& entries = json.at("locations");
    if (!entries.is_array()) Malformed("\"locations\" is not a list");
    LocationBuilder builder(entries);
    auto map = std::make_shared<ResourceLocationMap>(locatorId);
    for (const Json& keyEntry : json.at("keys")) {
      std::string key = keyEntry.at("key").get<std::string>();
      if (!IsSafeRelativeName(key)) Malformed("key '" + key + "'");
      for (const Json& index : keyEntry.at("locations")) {
        map->Add(key, builder.Build(index.get<size_t>()));
      }
    }
    return map;
  } catch (const Json::exception& error) {
    Malformed(error.what());
  }
}

std::string ContentCatalogData::Write(const ResourceLocationMap& map) {
  std::vector<LocationPtr> order;
  std::map<const IResourceLocation*, size_t> indexOf;
  std::function<size_t(const LocationPtr&)> indexFor = [&](const LocationPtr& location) {
    if (auto found = indexOf.find(location.get()); found != indexOf.end()) return found->second;
    for (const LocationPtr& dependency : location->Dependencies()) indexFor(dependency);
    indexOf[location.get()] = order.size();
    order.push_back(location);
    return order.size() - 1;
  };
  Json keys = Json::array();
  for (const auto& [key, locations] : map.Locations()) {
    Json indices = Json::array();
    for (const LocationPtr& location : locations) indices.push_back(indexFor(location));
    keys.push_back(Json{{"key", key}, {"locations", indices}});
  }
  Json entries = Json::array();
  for (const LocationPtr& location : order) {
    Json dependencies = Json::array();
    for (const LocationPtr& dependency : location->Dependencies()) {
      dependencies.push_back(indexOf.at(dependency.get()));
    }
    entries.push_back(Json{{"primaryKey", location->PrimaryKey()},
                           {"internalId", location->InternalId()},
                           {"providerId", location->ProviderId()},
                           {"resourceType", location->ResourceType()},
                           {"dependencies", dependencies},
                           {"data", WriteOptions(location->Data())}});
  }
  return Json{{"locations", entries}, {"keys", keys}}.dump(1);
}

RuntimeData RuntimeData::Parse(const std::string& text) {
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    throw std::invalid_argument("Malformed runtime data: not a JSON object");
  }
  RuntimeData data;
  try {
    for (const Json& entry : json.value("catalogLocations", Json::array())) {
      std::string key = entry.value("keys", Json::array()).empty()
                            ? entry.at("internalId").get<std::string>()
                            : entry.at("keys").at(0).get<std::string>();
      data.catalogLocations.push_back(std::make_shared<ResourceLocation>(
          key, entry.at("internalId").get<std::string>(), entry.at("providerId").get<std::string>(),
          entry.value("resourceType", "ContentCatalogData")));
    }
  } catch (const Json::exception& error) {
    throw std::invalid_argument(std::string("Malformed runtime data: ") + error.what());
  }
  return data;
}

std::string RuntimeData::Write() const {
  Json locations = Json::array();
  for (const LocationPtr& location : catalogLocations) {
    locations.push_back(Json{{"keys", Json::array({location->PrimaryKey()})},
                             {"internalId", location->InternalId()},
                             {"providerId", location->ProviderId()},
                             {"resourceType", location->ResourceType()}});
  }
  return Json{{"catalogLocations", locations}}.dump(1);
}

}  // namespace engine
