#include "engine/content/providers.h"

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/catalog_data.h"
#include "engine/content/content_catalog.h"
#include "engine/content/prefab_asset.h"
#include "engine/core/file_io.h"
#include "engine/core/json.h"
#include "engine/core/scene_object.h"

namespace engine {

void AssetBundleResource::Unload() {
  if (bundle_) bundle_->Unload(true);
  bundle_.reset();
}

std::shared_ptr<AssetBundle> BundleFromDependencies(const ProvideHandle& handle) {
  for (const std::any& result : handle.DependencyResults()) {
    if (const auto* resource = std::any_cast<std::shared_ptr<IAssetBundleResource>>(&result)) {
      if (*resource) {
        if (auto bundle = (*resource)->GetAssetBundle()) return bundle;
      }
    }
  }
  return nullptr;
}

void ReadLocalOrRemote(ContentCatalog& catalog, const std::string& path,
                       ContentCatalog::Fetched done) {
  if (ContentCatalog::IsRemote(path)) {
    if (!catalog.GetWebFetch()) {
      done(Failure("no web transport to fetch " + path));
      return;
    }
    catalog.GetWebFetch()(path, std::move(done));
    return;
  }
  Expected<std::string> text = ReadWholeFile(path);
  if (!text) {
    done(text.error());
    return;
  }
  done(std::vector<std::uint8_t>(text->begin(), text->end()));
}

namespace {

class NamedProvider : public IResourceProvider {
 public:
  explicit NamedProvider(std::string id) : id_(std::move(id)) {}
  const std::string& ProviderId() const override { return id_; }
  void Release(const IResourceLocation&, const std::any&) override {}

 private:
  std::string id_;
};

// Bundles from local files, from the bundle cache, or fetched into the cache first.
class BundleProvider : public NamedProvider {
 public:
  BundleProvider() : NamedProvider(ContentCatalog::kBundleProvider) {}

  void Provide(ProvideHandle handle) override {
    ContentCatalog& catalog = handle.Catalog();
    const std::string path = catalog.TransformInternalId(handle.Location());
    const auto& options = handle.Location().Data();
    std::optional<std::uint32_t> crc;
    if (options && options->crc != 0) crc = options->crc;
    if (!ContentCatalog::IsRemote(path)) {
      CompleteFromFile(handle, path, crc);
      return;
    }
    if (!options) {
      handle.Complete(Failure("A remote bundle needs request options: " + path));
      return;
    }
    BundleCache& cache = catalog.Bundles();
    if (cache.IsCached(options->bundleName, options->hash)) {
      CompleteFromFile(handle, cache.PathFor(options->bundleName, options->hash),
                       options->useCrcForCachedBundle ? crc : std::nullopt);
      return;
    }
    ReadLocalOrRemote(
        catalog, path,
        [handle, path, crc, options = *options](Expected<std::vector<std::uint8_t>> bytes) {
          ContentCatalog& catalog = handle.Catalog();
          Status cached = bytes ? catalog.CacheBundle(options, *bytes) : Status(bytes.error());
          if (!cached) {
            handle.Complete(Failure("Downloading " + path + " failed: " + cached.error().message));
            return;
          }
          BundleCache& cache = catalog.Bundles();
          if (!CompleteFromFile(handle, cache.PathFor(options.bundleName, options.hash), crc)) {
            cache.ClearByName(options.bundleName);  // never keep a bad download
          }
        });
  }

  void Release(const IResourceLocation&, const std::any& resource) override {
    if (const auto* held = std::any_cast<std::shared_ptr<IAssetBundleResource>>(&resource)) {
      if (auto* bundle = dynamic_cast<AssetBundleResource*>(held->get())) bundle->Unload();
    }
  }

 private:
  static bool CompleteFromFile(const ProvideHandle& handle, const std::string& path,
                               std::optional<std::uint32_t> crc) {
    Expected<std::shared_ptr<AssetBundle>> bundle = AssetBundle::LoadFromFile(path, crc);
    if (!bundle) {
      handle.Complete(
          Failure("The bundle failed to load from " + path + ": " + bundle.error().message));
      return false;
    }
    std::shared_ptr<IAssetBundleResource> resource =
        std::make_shared<AssetBundleResource>(std::move(*bundle));
    handle.Complete(resource);
    return true;
  }
};

// JSON files: runtime data and catalogs by their resource type, any other as JSON.
class JsonAssetProvider : public NamedProvider {
 public:
  JsonAssetProvider() : NamedProvider(ContentCatalog::kJsonAssetProvider) {}

  void Provide(ProvideHandle handle) override {
    std::string path = handle.Catalog().TransformInternalId(handle.Location());
    ReadLocalOrRemote(handle.Catalog(), path,
                      [handle, path](Expected<std::vector<std::uint8_t>> bytes) {
                        if (!bytes) {
                          handle.Complete(bytes.error());
                          return;
                        }
                        Parse(handle, path, std::string(bytes->begin(), bytes->end()));
                      });
  }

 private:
  static void Parse(const ProvideHandle& handle, const std::string& path, const std::string& text) {
    try {
      if (handle.Type() == ContentCatalog::kRuntimeDataType) {
        handle.Complete(RuntimeData::Parse(text));
      } else if (handle.Type() == ContentCatalog::kCatalogType) {
        handle.Complete(ContentCatalogData::Parse(text, path));
      } else {
        Json json = Json::parse(text, nullptr, false);
        if (json.is_discarded()) throw std::invalid_argument("Malformed JSON in " + path);
        handle.Complete(json);
      }
    } catch (const std::exception& error) {
      handle.Complete(Failure(error.what()));
    }
  }
};

// Texts from files or URLs, as they are.
class TextDataProvider : public NamedProvider {
 public:
  TextDataProvider() : NamedProvider(ContentCatalog::kTextProvider) {}

  void Provide(ProvideHandle handle) override {
    std::string path = handle.Catalog().TransformInternalId(handle.Location());
    ReadLocalOrRemote(handle.Catalog(), path, [handle](Expected<std::vector<std::uint8_t>> bytes) {
      if (!bytes) {
        handle.Complete(bytes.error());
        return;
      }
      handle.Complete(std::string(bytes->begin(), bytes->end()));
    });
  }
};

// Catalog files: the result is their locator.
class ContentCatalogProvider : public NamedProvider {
 public:
  ContentCatalogProvider() : NamedProvider(ContentCatalog::kCatalogProvider) {}

  void Provide(ProvideHandle handle) override {
    std::string path = handle.Catalog().TransformInternalId(handle.Location());
    ReadLocalOrRemote(
        handle.Catalog(), path, [handle, path](Expected<std::vector<std::uint8_t>> bytes) {
          if (!bytes) {
            handle.Complete(bytes.error());
            return;
          }
          try {
            handle.Complete(
                ContentCatalogData::Parse(std::string(bytes->begin(), bytes->end()), path));
          } catch (const std::exception& failure) {
            handle.Complete(Failure(failure.what()));
          }
        });
  }
};

}  // namespace

std::string CollectionElementType(const std::string& type) {
  if (type.size() > 2 && type.ends_with("[]")) return type.substr(0, type.size() - 2);
  if (type.size() > 6 && type.starts_with("List<") && type.ends_with(">")) {
    return type.substr(5, type.size() - 6);
  }
  return {};
}

void BundledAssetProvider::Provide(ProvideHandle handle) {
  const IResourceLocation& location = handle.Location();
  std::shared_ptr<AssetBundle> bundle = BundleFromDependencies(handle);
  if (!bundle) {
    handle.Complete(
        Failure("Unable to load dependent bundle from location " + location.ToString()));
    return;
  }
  const std::string& name = location.InternalId();
  if (std::string element = CollectionElementType(handle.Type()); !element.empty()) {
    std::vector<std::shared_ptr<Asset>> parts = bundle->LoadAssetWithSubAssets(name, element);
    if (parts.empty()) {
      handle.Complete(Failure("No " + element + " in '" + name + "' of '" + bundle->Name() + "'"));
      return;
    }
    handle.Complete(std::move(parts));
    return;
  }
  std::shared_ptr<Asset> asset = bundle->LoadAsset(name, "Object");
  if (!asset) {
    handle.Complete(Failure("No asset '" + name + "' in bundle '" + bundle->Name() + "'"));
    return;
  }
  std::shared_ptr<Object> result = asset;
  if (location.ResourceType() == ContentCatalog::kSceneObjectType) {
    auto prefab = std::dynamic_pointer_cast<PrefabAsset>(asset);
    result = prefab ? std::static_pointer_cast<Object>(prefab->Root().Lock()) : nullptr;
  } else if (!TypeAnswers(std::string(asset->TypeName()), handle.Type())) {
    result = nullptr;
  }
  if (!result) {
    handle.Complete(Failure("'" + name + "' is not a " + handle.Type()));
    return;
  }
  handle.Complete(result);
}

void AddBuiltInProviders(ContentCatalog& catalog) {
  catalog.AddProvider(std::make_shared<BundleProvider>());
  catalog.AddProvider(std::make_shared<BundledAssetProvider>());
  catalog.AddProvider(std::make_shared<JsonAssetProvider>());
  catalog.AddProvider(std::make_shared<TextDataProvider>());
  catalog.AddProvider(std::make_shared<ContentCatalogProvider>());
}

}  // namespace engine
