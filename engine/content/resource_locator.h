#pragma once

#include <string>
#include <vector>

#include "engine/content/resource_location.h"
#include "engine/core/dictionary.h"
#include "engine/core/small_list.h"

namespace engine {

// Answers which locations hold a key.
class IResourceLocator {
 public:
  virtual ~IResourceLocator() = default;
  virtual const std::string& LocatorId() const = 0;
  // The locations of `key` that answer `resourceType`, in catalog order; false when none.
  virtual bool Locate(const std::string& key, const std::string& resourceType,
                      std::vector<LocationPtr>& locations) const = 0;
};

// A locator over an ordered map of keys to locations, as a catalog file describes it.
class ResourceLocationMap : public IResourceLocator {
 public:
  // A key's locations, mostly one, which the entry then holds in place.
  using KeyLocations = SmallList<LocationPtr>;
  using Map = FlatDictionary<std::string, KeyLocations>;

  explicit ResourceLocationMap(std::string id, Map locations = {})
      : id_(std::move(id)), locations_(std::move(locations)) {}

  const std::string& LocatorId() const override { return id_; }
  bool Locate(const std::string& key, const std::string& resourceType,
              std::vector<LocationPtr>& locations) const override;
  void Add(const std::string& key, LocationPtr location) { locations_[key].push_back(location); }
  const Map& Locations() const { return locations_; }

 private:
  std::string id_;
  Map locations_;
};

}  // namespace engine
