/*
 * Turns catalog and runtime-data JSON into location objects and back. Parsing a catalog builds
 * each location that a key reaches after its dependencies, with one builder shared by all the
 * keys, so a location named twice becomes one object. Writing goes the other way: a first pass
 * over the keys numbers the locations, dependencies first, and a second pass writes the entries in
 * that numbering. Malformed input ends in std::invalid_argument, and exceptions of the JSON
 * library are converted to it in each parse function.
 */
#include "engine/content/catalog_data.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <utility>

#include "engine/core/json.h"

namespace engine {

// Splits the name at "/" and refuses a segment that is exactly "..", so "a/../b" is refused while
// "a..b" passes. Empty segments and "." are accepted, so callers that need a single segment must
// check for that themselves.
bool IsSafeRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  // The bound includes size() because a name ending in "/" leaves one last empty segment: for "a/"
  // the second round starts at 2, which is still a valid position to search from.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool IsBundleHash(const std::string& hash) {
  if (hash.size() != 32) return false;
  // Unsigned, because isxdigit is undefined for negative values, which a plain char may hold.
  for (unsigned char c : hash) {
    if (!std::isxdigit(c)) return false;
  }
  return true;
}

namespace {

[[noreturn]] void Malformed(const std::string& what) {
  // Not a Json::exception, so it passes through the catch in Parse unchanged and its message is
  // not wrapped twice.
  throw std::invalid_argument("Malformed content catalog: " + what);
}

// A whole number that T holds; the JSON reader would convert a fraction, or a number out of T's
// range, with undefined behaviour.
template <class T>
T WholeNumber(const Json& value, const std::string& what) {
  // Must be tested before is_number_integer, which is true for unsigned numbers as well; a value
  // above the int64 range would otherwise be read as a negative one.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // in_range compares by value whatever the signedness, so for a 32-bit unsigned T the number
    // 4294967296 is refused, and in the branch below so is -1. A fraction such as 1.5 matches
    // neither branch and ends in Malformed.
    if (std::in_range<T>(number)) return static_cast<T>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (std::in_range<T>(number)) return static_cast<T>(number);
  }
  Malformed(what + " " + value.dump());
}

template <class T>
T WholeNumberOr(const Json& object, const char* key, T fallback) {
  auto found = object.find(key);
  // Only a missing key gives the fallback; a key that is present with null or another wrong type
  // is refused.
  return found == object.end() ? fallback : WholeNumber<T>(*found, key);
}

size_t LocationIndex(const Json& value) { return WholeNumber<size_t>(value, "location index"); }

std::optional<AssetBundleRequestOptions> ReadOptions(const Json& data) {
  // Locations without bundle options are written with null here, and a missing "data" arrives as
  // null too.
  if (data.is_null()) return std::nullopt;
  AssetBundleRequestOptions options;
  // The empty default does not let a missing hash through, since the check below wants 32 digits.
  // A missing bundle name is refused in the same way.
  options.hash = data.value("hash", "");
  options.crc = WholeNumberOr<std::uint32_t>(data, "crc", 0);
  options.bundleName = data.value("bundleName", "");
  options.bundleSize = WholeNumberOr<std::int64_t>(data, "bundleSize", 0);
  options.useCrcForCachedBundle = data.value("useCrcForCachedBundle", false);
  if (!IsBundleHash(options.hash)) Malformed("bundle hash '" + options.hash + "'");
  // The name must be a single path segment, so a slash is refused on top of the general name
  // rules.
  if (!IsSafeRelativeName(options.bundleName) ||
      options.bundleName.find('/') != std::string::npos) {
    Malformed("bundle name '" + options.bundleName + "'");
  }
  return options;
}

Json WriteOptions(const std::optional<AssetBundleRequestOptions>& options) {
  // Writes null so that ReadOptions gives back an empty optional rather than options with default
  // values.
  if (!options) return nullptr;
  return Json{{"hash", options->hash},
              {"crc", options->crc},
              {"bundleName", options->bundleName},
              {"bundleSize", options->bundleSize},
              {"useCrcForCachedBundle", options->useCrcForCachedBundle}};
}

// Builds locations from their entries, dependencies first, with a stack of its own rather than
// recursion, so that a hostile chain cannot exhaust the thread's stack. Refuses cycles, bad
// indices and chains deeper than kMaxDependencyDepth: everything that walks a location's
// dependencies later (loads, releases, downloads) may then recurse safely.
class LocationBuilder {
 public:
  // Keeps a reference to the entries, so the JSON must outlive the builder.
  explicit LocationBuilder(const Json& entries)
      : entries_(entries),
        built_(entries.size()),
        depth_(entries.size(), 0),
        onPath_(entries.size(), false) {}

  // Walks depth first and makes a location once its dependencies are made. If 0 depends on 1 and 1
  // on 2, the path grows to 0, 1, 2, and then 2, 1 and 0 are made with depths 1, 2 and 3.
  // Locations made for an earlier root are reused.
  LocationPtr Build(size_t root) {
    CheckIndex(root);
    struct Step {
      size_t index;
      size_t nextDependency = 0;
    };
    std::vector<Step> path;
    auto enter = [&](size_t index) {
      // A location on the path is still waiting for its dependencies, so reaching it again closes
      // a loop. A dependency shared by two locations is no cycle, because it is already built the
      // second time and is not entered.
      if (onPath_[index]) Malformed("dependency cycle at location " + std::to_string(index));
      if (path.size() >= ContentCatalogData::kMaxDependencyDepth) TooDeep(index);
      onPath_[index] = true;
      path.push_back({index});
    };
    if (!built_[root]) enter(root);
    while (!path.empty()) {
      // Copied rather than kept as a reference, because enter may grow the path and move its
      // steps.
      const size_t index = path.back().index;
      const Json& dependencies = DependenciesOf(index);
      if (path.back().nextDependency < dependencies.size()) {
        // The cursor moves on before the dependency is entered, so when control returns to this
        // location it continues with the next one.
        const size_t dependency = LocationIndex(dependencies[path.back().nextDependency++]);
        CheckIndex(dependency);
        if (!built_[dependency]) enter(dependency);
        continue;
      }
      Make(index, dependencies);
      // Cleared once the location is made, so the flag marks only locations on the current path.
      onPath_[index] = false;
      path.pop_back();
    }
    return built_[root];
  }

 private:
  void CheckIndex(size_t index) const {
    if (index >= entries_.size()) Malformed("location index " + std::to_string(index));
  }

  [[noreturn]] static void TooDeep(size_t index) {
    Malformed("the dependency chain of location " + std::to_string(index) + " is deeper than " +
              std::to_string(ContentCatalogData::kMaxDependencyDepth));
  }

  const Json& DependenciesOf(size_t index) const {
    // Static, because the function returns a reference that must outlive the call.
    static const Json kNone = Json::array();
    const Json& entry = entries_[index];
    if (!entry.is_object()) Malformed("location " + std::to_string(index));
    auto found = entry.find("dependencies");
    if (found == entry.end()) return kNone;
    if (!found->is_array()) Malformed("dependencies of location " + std::to_string(index));
    return *found;
  }

  // Every dependency is built by now.
  void Make(size_t index, const Json& dependencyIndices) {
    const Json& entry = entries_[index];
    std::vector<LocationPtr> dependencies;
    size_t depth = 1;
    for (const Json& dependency : dependencyIndices) {
      // The index was range-checked when Build walked this list, so it can be used directly.
      const size_t at = LocationIndex(dependency);
      dependencies.push_back(built_[at]);
      // One more than the deepest dependency: with dependencies of depth 1 and 3 this location
      // gets 4, and with none it stays at 1.
      depth = std::max(depth, depth_[at] + 1);
    }
    // Dependencies built earlier, from other keys, count with their whole chain.
    if (depth > ContentCatalogData::kMaxDependencyDepth) TooDeep(index);
    depth_[index] = depth;
    // A missing primaryKey, internalId or providerId throws a JSON exception that Parse converts;
    // the resource type falls back to "Object" and missing data to null.
    built_[index] = std::make_shared<ResourceLocation>(
        entry.at("primaryKey").get<std::string>(), entry.at("internalId").get<std::string>(),
        entry.at("providerId").get<std::string>(), entry.value("resourceType", "Object"),
        std::move(dependencies), ReadOptions(entry.value("data", Json())));
  }

  const Json& entries_;
  // Null until the location is made, so it also serves as the record of which locations are
  // finished.
  std::vector<LocationPtr> built_;
  std::vector<size_t> depth_;  // the longest chain from the location down, itself included
  std::vector<bool> onPath_;
};

}  // namespace

std::shared_ptr<ResourceLocationMap> ContentCatalogData::Parse(const std::string& text,
                                                               const std::string& locatorId) {
  // With exceptions turned off, bad syntax gives a discarded value that is tested on the next
  // line.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) Malformed("not a JSON object");
  try {
    const Json& entries = json.at("locations");
    if (!entries.is_array()) Malformed("\"locations\" is not a list");
    // One builder for all the keys, so they share location objects. Entries that no key reaches,
    // directly or through dependencies, are not built and so not checked.
    LocationBuilder builder(entries);
    auto map = std::make_shared<ResourceLocationMap>(locatorId);
    for (const Json& keyEntry : json.at("keys")) {
      std::string key = keyEntry.at("key").get<std::string>();
      if (!IsSafeRelativeName(key)) Malformed("key '" + key + "'");
      for (const Json& index : keyEntry.at("locations")) {
        // Adds the locations in the order the key lists them. If a later entry is malformed, the
        // exception drops the whole map, so callers do not get a partial one.
        map->Add(key, builder.Build(LocationIndex(index)));
      }
    }
    return map;
  } catch (const Json::exception& error) {
    Malformed(error.what());
  }
}

namespace {

// Numbers the location after its dependencies (each location once), with a stack of its own.
size_t IndexFor(const LocationPtr& root, std::vector<LocationPtr>& order,
                std::map<const IResourceLocation*, size_t>& indexOf) {
  struct Step {
    // Points at a LocationPtr held by the caller or by a dependency list, not at one inside the
    // path, so it stays valid while the path grows.
    const LocationPtr* location;
    size_t nextDependency = 0;
  };
  std::vector<Step> path;
  // A location numbered for an earlier key leaves the path empty, and its existing number is
  // returned.
  if (!indexOf.count(root.get())) path.push_back({&root});
  while (!path.empty()) {
    // This reference becomes invalid when the path grows, so after the push below the loop starts
    // again instead of using it.
    Step& step = path.back();
    const std::vector<LocationPtr>& dependencies = (*step.location)->Dependencies();
    if (step.nextDependency < dependencies.size()) {
      const LocationPtr& dependency = dependencies[step.nextDependency++];
      // Only finished locations are in indexOf, so the walk relies on the dependencies having no
      // cycles.
      if (!indexOf.count(dependency.get())) path.push_back({&dependency});
      continue;
    }
    // The number is the position the location is about to take in order, so it must be recorded
    // before the push. If a depends on b, b gets 0 and a gets 1.
    indexOf.emplace(step.location->get(), order.size());
    order.push_back(*step.location);
    path.pop_back();
  }
  return indexOf.at(root.get());
}

}  // namespace

std::string ContentCatalogData::Write(const ResourceLocationMap& map) {
  std::vector<LocationPtr> order;
  std::map<const IResourceLocation*, size_t> indexOf;
  Json keys = Json::array();
  for (const auto& [key, locations] : map.Locations()) {
    Json indices = Json::array();
    for (const LocationPtr& location : locations)
      indices.push_back(IndexFor(location, order, indexOf));
    keys.push_back(Json{{"key", key}, {"locations", indices}});
  }
  Json entries = Json::array();
  for (const LocationPtr& location : order) {
    Json dependencies = Json::array();
    for (const LocationPtr& dependency : location->Dependencies()) {
      // Cannot miss, because each location was numbered after its dependencies.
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
    // A missing list counts as empty, so an object without it gives runtime data with no catalogs.
    for (const Json& entry : json.value("catalogLocations", Json::array())) {
      // Takes the first key, or the internal id when the keys are missing or empty.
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
    // A location holds one primary key, so a list of one is written; when the parsed text had
    // several keys, the first is the one that survives.
    locations.push_back(Json{{"keys", Json::array({location->PrimaryKey()})},
                             {"internalId", location->InternalId()},
                             {"providerId", location->ProviderId()},
                             {"resourceType", location->ResourceType()}});
  }
  return Json{{"catalogLocations", locations}}.dump(1);
}

}  // namespace engine
