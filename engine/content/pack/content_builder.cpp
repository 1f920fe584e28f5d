#include "engine/content/pack/content_builder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/content/bundle_writer.h"
#include "engine/content/catalog_data.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/content/legacy_bundle_name.h"
#include "engine/content/pack/content_source.h"
#include "engine/content/pack/legacy_pack.h"
#include "engine/content/pack/pack_rules.h"
#include "engine/core/file_io.h"
#include "engine/core/json.h"
#include "engine/core/path_safety.h"
#include "engine/core/text.h"

namespace tarnwick::pack {

namespace fs = std::filesystem;
using engine::ContentCatalog;
using engine::Expected;
using engine::Failure;
using engine::Json;
using engine::Status;

namespace {

constexpr const char* kLuaMap = "Assets/Configs/LuaMapFile.txt";
constexpr const char* kVersionText = "version.txt";
constexpr const char* kServerVersionText = "server-version.txt";
constexpr const char* kPackRules = "pack.json";

struct SourceAsset {
  std::string key;           // "Assets/Scripts/Main.txt"
  std::string bundleType;    // the bundle's asset type ("TextAsset", "PrefabAsset", ...)
  std::string resourceType;  // what a load of it gives ("TextAsset", "SceneObject", ...)
  std::string bytes;
};

// A file to copy into OUT as it is.
struct CopiedFile {
  fs::path target;  // relative to OUT
  std::string bytes;
};

struct BuiltBundle {
  std::string name;
  std::string bytes;
  std::vector<const SourceAsset*> assets;
};

fs::path Resolved(const std::string& folder) {
  std::error_code failed;
  const fs::path absolute = fs::absolute(folder, failed);
  return failed ? fs::path(folder) : fs::weakly_canonical(absolute, failed);
}

Status WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code failed;
  fs::create_directories(path.parent_path(), failed);
  if (failed)
    return Failure("cannot make " + path.parent_path().string() + ": " + failed.message());
  return engine::WriteFileReplacing(path, bytes);
}

// The bundle asset type and the loaded resource type of a file, by its extension.
std::pair<std::string, std::string> TypesOf(const std::string& key) {
  static const std::map<std::string, std::pair<std::string, std::string>> kByExtension = {
      {".png", {"Texture2D", "Texture2D"}},
      {".prefab", {"PrefabAsset", ContentCatalog::kSceneObjectType}},
      {".scene", {"SceneAsset", "SceneAsset"}},
      {".mat", {"Material", "Material"}},
      {".sprite", {"Sprite", "Sprite"}},
      {".spriteatlas", {"SpriteAtlas", "SpriteAtlas"}},
      {".audioclip", {"AudioClip", "AudioClip"}},
  };
  auto found = kByExtension.find(engine::ToLowerAscii(fs::path(key).extension().string()));
  return found == kByExtension.end() ? std::pair<std::string, std::string>{"TextAsset", "TextAsset"}
                                     : found->second;
}

// The generated script list: every ".txt" below Assets/Scripts/, in key order.
SourceAsset ScriptList(const std::vector<SourceAsset>& assets) {
  Json scripts = Json::array();
  for (const SourceAsset& asset : assets) {
    if (asset.key.rfind("Assets/Scripts/", 0) == 0 &&
        engine::ToLowerAscii(asset.key).ends_with(".txt")) {
      scripts.push_back(asset.key);
    }
  }
  return {kLuaMap, "TextAsset", "TextAsset", Json{{"target", scripts}}.dump()};
}

Expected<std::vector<SourceAsset>> ReadAssets(const fs::path& source,
                                              std::vector<std::string>& warnings) {
  auto files = ListSourceFiles(source, source / "Assets", true, warnings);
  if (!files) return files.error();
  std::vector<SourceAsset> assets;
  for (const SourceFile& file : *files) {
    if (!engine::IsSafeRelativeName(file.key)) return Failure("unsafe asset path " + file.key);
    Expected<std::string> bytes = engine::ReadWholeFile(file.path);
    if (!bytes) return bytes.error();
    auto [bundleType, resourceType] = TypesOf(file.key);
    assets.push_back({file.key, bundleType, resourceType, std::move(*bytes)});
  }
  if (std::none_of(assets.begin(), assets.end(),
                   [](const SourceAsset& asset) { return asset.key == kLuaMap; })) {
    assets.push_back(ScriptList(assets));
    std::sort(assets.begin(), assets.end(),
              [](const SourceAsset& a, const SourceAsset& b) { return a.key < b.key; });
  }
  return assets;
}

// Where a copied source file goes below OUT: the version text beside the packed catalog, where it
// is read from, and the server's version text to the content server's root.
fs::path CopyTarget(const std::string& key) {
  if (key == kVersionText) return fs::path("app") / "aa" / kVersionText;
  if (key == kServerVersionText) return fs::path("cdn") / kVersionText;
  return fs::path("app") / key;
}

// Resources/ as it is, and the top-level files.
Expected<std::vector<CopiedFile>> ReadCopiedFiles(const fs::path& source,
                                                  std::vector<std::string>& warnings) {
  auto resources = ListSourceFiles(source, source / "Resources", true, warnings);
  if (!resources) return resources.error();
  auto topLevel = ListSourceFiles(source, source, false, warnings);
  if (!topLevel) return topLevel.error();
  std::vector<CopiedFile> copied;
  for (const std::vector<SourceFile>* files : {&*resources, &*topLevel}) {
    for (const SourceFile& file : *files) {
      if (file.key == kPackRules) continue;
      Expected<std::string> bytes = engine::ReadWholeFile(file.path);
      if (!bytes) return bytes.error();
      copied.push_back({CopyTarget(file.key), std::move(*bytes)});
    }
  }
  return copied;
}

// The assets grouped by bundle name; an Error for two names that differ only in letter case,
// which would overwrite each other on a file system that ignores case.
Expected<std::map<std::string, BuiltBundle>> GroupIntoBundles(
    const std::vector<SourceAsset>& assets, const std::vector<BundleRule>& rules) {
  std::map<std::string, BuiltBundle> byName;
  std::map<std::string, std::string> byLowerName;
  for (const SourceAsset& asset : assets) {
    const std::string name = BundleOf(asset.key, rules);
    const auto [seen, isNew] = byLowerName.emplace(engine::ToLowerAscii(name), name);
    if (seen->second != name) {
      return Failure("the bundle names '" + seen->second + "' and '" + name +
                     "' differ only in letter case");
    }
    byName[name].name = name;
    byName[name].assets.push_back(&asset);
  }
  return byName;
}

std::string CatalogText(const std::vector<BuiltBundle>& bundles, const std::string& bundleRoot) {
  engine::ResourceLocationMap map("catalog");
  for (const BuiltBundle& bundle : bundles) {
    std::string hash = Md5Hex(bundle.bytes);
    engine::AssetBundleRequestOptions options{
        hash, engine::Crc32(std::vector<std::uint8_t>(bundle.bytes.begin(), bundle.bytes.end())),
        bundle.name, static_cast<std::int64_t>(bundle.bytes.size()), false};
    std::string primaryKey = bundle.name + "_" + hash + ".bundle";
    auto bundleLocation = std::make_shared<engine::ResourceLocation>(
        primaryKey, bundleRoot + "/" + bundle.name + ".bundle", ContentCatalog::kBundleProvider,
        "IAssetBundleResource", std::vector<engine::LocationPtr>{}, options);
    map.Add(primaryKey, bundleLocation);
    for (const SourceAsset* asset : bundle.assets) {
      map.Add(asset->key,
              std::make_shared<engine::ResourceLocation>(
                  asset->key, asset->key, ContentCatalog::kBundledAssetProvider,
                  asset->resourceType, std::vector<engine::LocationPtr>{bundleLocation}));
    }
  }
  return engine::ContentCatalogData::Write(map);
}

std::string SettingsText() {
  engine::RuntimeData data;
  data.catalogLocations.push_back(std::make_shared<engine::ResourceLocation>(
      "CatalogHash", "{Game.GameDefine.ASSETS_CDN_URL}/catalog_1000.hash",
      ContentCatalog::kTextProvider, "String"));
  data.catalogLocations.push_back(std::make_shared<engine::ResourceLocation>(
      "MainContentCatalog", std::string("{") + ContentCatalog::kRuntimePathName + "}/catalog.json",
      ContentCatalog::kCatalogProvider, ContentCatalog::kCatalogType));
  return data.Write();
}

// Writes one bundle into both trees and keeps its bytes for the catalogs.
Status WriteBundle(BuiltBundle& bundle, const fs::path& app, const fs::path& cdn) {
  engine::BundleWriter writer(bundle.name);
  for (const SourceAsset* asset : bundle.assets) {
    Status added = writer.Add(asset->key, asset->bundleType,
                              std::vector<std::uint8_t>(asset->bytes.begin(), asset->bytes.end()));
    if (!added) return added.error();
  }
  const fs::path packed = app / "aa" / (bundle.name + ".bundle");
  std::error_code failed;
  fs::create_directories(packed.parent_path(), failed);
  if (Status written = writer.Write(packed.string()); !written) return written.error();
  Expected<std::string> bytes = engine::ReadWholeFile(packed);
  if (!bytes) return bytes.error();
  bundle.bytes = std::move(*bytes);
  return WriteFile(cdn / (bundle.name + ".bundle"), bundle.bytes);
}

// Refuses an output folder whose emptying could delete the source, or whose trees would be read
// back as source by the next build.
Status CheckOutsideSource(const fs::path& source, const fs::path& output) {
  if (output == source || engine::IsInsideFolder(output, source) ||
      engine::IsInsideFolder(source, output)) {
    return Failure("the output folder " + output.string() + " is, holds or lies inside the " +
                   "source folder " + source.string() + "; choose one outside it");
  }
  return {};
}

Expected<BuiltContent> Build(const fs::path& source, const fs::path& output) {
  BuiltContent result;
  std::error_code failed;
  if (!fs::is_directory(source / "Assets", failed)) {
    return Failure("no Assets folder in " + source.string());
  }
  if (Status outside = CheckOutsideSource(source, output); !outside) return outside.error();
  auto assets = ReadAssets(source, result.warnings);
  if (!assets) return assets.error();
  auto rules = ReadPackRules(source / kPackRules);
  if (!rules) return rules.error();
  auto byName = GroupIntoBundles(*assets, rules->bundles);
  if (!byName) return byName.error();
  std::optional<LegacyPlan> legacy;
  if (rules->legacy) {
    std::vector<LegacyAsset> legacyAssets;
    for (const SourceAsset& asset : *assets) {
      legacyAssets.push_back({asset.key, asset.bundleType, &asset.bytes});
    }
    auto plan = PlanLegacyBundles(legacyAssets, *rules->legacy);
    if (!plan) return plan.error();
    legacy = std::move(*plan);
  }
  auto copied = ReadCopiedFiles(source, result.warnings);
  if (!copied) return copied.error();

  // Start from empty trees so nothing of an earlier build lingers.
  const fs::path app = output / "app";
  const fs::path cdn = output / "cdn";
  for (const fs::path& tree : {app, cdn}) {
    fs::remove_all(tree, failed);
    if (failed) return Failure("cannot empty " + tree.string() + ": " + failed.message(), failed);
  }
  std::vector<BuiltBundle> bundles;
  for (auto& [name, bundle] : *byName) {
    if (Status written = WriteBundle(bundle, app, cdn); !written) return written.error();
    result.bundles.push_back(name);
    bundles.push_back(bundle);
  }
  const std::string packed =
      CatalogText(bundles, std::string("{") + ContentCatalog::kRuntimePathName + "}");
  const std::string remote = CatalogText(bundles, "{Game.GameDefine.ASSETS_CDN_URL}");
  const std::pair<fs::path, std::string> outputs[] = {
      {app / "aa" / "catalog.json", packed},          {app / "aa" / "catalog.hash", Md5Hex(packed)},
      {app / "aa" / "settings.json", SettingsText()}, {cdn / "catalog_1000.json", remote},
      {cdn / "catalog_1000.hash", Md5Hex(remote)},
  };
  for (const auto& [path, bytes] : outputs) {
    if (Status written = WriteFile(path, bytes); !written) return written.error();
  }
  for (const CopiedFile& file : *copied) {
    if (Status written = WriteFile(output / file.target, file.bytes); !written) {
      return written.error();
    }
  }
  if (legacy) {
    if (Status written = WriteLegacyBundles(*legacy, app / engine::kLegacyPackedFolder); !written) {
      return written.error();
    }
    for (const auto& [name, bundleAssets] : legacy->bundles) result.legacyBundles.push_back(name);
  }
  result.assetCount = assets->size();
  return result;
}

}  // namespace

Expected<BuiltContent> BuildContent(const std::string& sourceFolder,
                                    const std::string& outputFolder) {
  return Build(Resolved(sourceFolder), Resolved(outputFolder));
}

}  // namespace tarnwick::pack
