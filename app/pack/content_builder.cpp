#include "app/pack/content_builder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "engine/content/bundle_writer.h"
#include "engine/content/catalog_data.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/json.h"

namespace tarnwick::pack {

namespace fs = std::filesystem;
using engine::ContentCatalog;
using engine::Json;

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

bool MatchesGlob(const std::string& pattern, const std::string& path) {
  if (pattern.empty()) return path.empty();
  if (pattern.rfind("**", 0) == 0) {
    std::string rest = pattern.substr(pattern.size() > 2 && pattern[2] == '/' ? 3 : 2);
    for (size_t at = 0; at <= path.size(); ++at) {
      if (MatchesGlob(rest, path.substr(at))) return true;
    }
    return false;
  }
  if (pattern[0] == '*') {
    for (size_t at = 0; at <= path.size(); ++at) {
      if (MatchesGlob(pattern.substr(1), path.substr(at))) return true;
      if (at < path.size() && path[at] == '/') break;
    }
    return false;
  }
  if (path.empty()) return false;
  if (pattern[0] != '?' && pattern[0] != path[0]) return false;
  if (pattern[0] == '?' && path[0] == '/') return false;
  return MatchesGlob(pattern.substr(1), path.substr(1));
}

namespace {

struct SourceAsset {
  std::string key;           // "Assets/Scripts/Main.txt"
  std::string bundleType;    // the bundle's asset type ("TextAsset", "PrefabAsset", ...)
  std::string resourceType;  // what a load of it gives ("TextAsset", "SceneObject", ...)
  std::string bytes;
};

struct BundleRule {
  std::string name;
  std::vector<std::string> include;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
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
  auto found = kByExtension.find(Lower(fs::path(key).extension().string()));
  return found == kByExtension.end() ? std::pair<std::string, std::string>{"TextAsset", "TextAsset"}
                                     : found->second;
}

// Every file below `root`, as "/"-separated paths relative to `base`, sorted.
std::vector<std::string> FilesBelow(const fs::path& root, const fs::path& base) {
  std::vector<std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files.push_back(entry.path().lexically_relative(base).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<SourceAsset> ReadAssets(const fs::path& source) {
  std::vector<SourceAsset> assets;
  for (const std::string& key : FilesBelow(source / "Assets", source)) {
    if (!engine::IsSafeRelativeName(key)) throw std::runtime_error("unsafe asset path " + key);
    auto [bundleType, resourceType] = TypesOf(key);
    assets.push_back({key, bundleType, resourceType, ReadAll(source / key)});
  }
  const std::string luaMap = "Assets/Configs/LuaMapFile.txt";
  bool hasMap = std::any_of(assets.begin(), assets.end(),
                            [&](const SourceAsset& asset) { return asset.key == luaMap; });
  if (!hasMap) {
    Json scripts = Json::array();
    for (const SourceAsset& asset : assets) {
      if (asset.key.rfind("Assets/Scripts/", 0) == 0 && Lower(asset.key).ends_with(".txt")) {
        scripts.push_back(asset.key);
      }
    }
    assets.push_back({luaMap, "TextAsset", "TextAsset", Json{{"target", scripts}}.dump()});
    std::sort(assets.begin(), assets.end(),
              [](const SourceAsset& a, const SourceAsset& b) { return a.key < b.key; });
  }
  return assets;
}

std::vector<BundleRule> ReadRules(const fs::path& source) {
  std::vector<BundleRule> rules;
  if (!fs::exists(source / "pack.json")) return rules;
  Json json = Json::parse(ReadAll(source / "pack.json"), nullptr, false);
  if (json.is_discarded() || !json.is_object()) throw std::runtime_error("pack.json is not JSON");
  for (const Json& bundle : json.value("bundles", Json::array())) {
    BundleRule rule{bundle.at("name").get<std::string>(), {}};
    for (const Json& pattern : bundle.value("include", Json::array())) {
      rule.include.push_back(pattern.get<std::string>());
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

std::string BundleOf(const SourceAsset& asset, const std::vector<BundleRule>& rules) {
  for (const BundleRule& rule : rules) {
    for (const std::string& pattern : rule.include) {
      if (MatchesGlob(pattern, asset.key)) return rule.name;
    }
  }
  std::string inAssets = asset.key.substr(std::string("Assets/").size());
  size_t slash = inAssets.find('/');
  return Lower(slash == std::string::npos ? std::string("assets") : inAssets.substr(0, slash));
}

struct BuiltBundle {
  std::string name;
  std::string bytes;
  std::vector<const SourceAsset*> assets;
};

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

constexpr const char* kVersionText = "version.txt";

void CopyFiles(const fs::path& source, const fs::path& app) {
  for (const std::string& file : FilesBelow(source / "Resources", source)) {
    WriteAll(app / file, ReadAll(source / file));
  }
  std::vector<fs::path> topLevel;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.is_regular_file() && entry.path().filename() != "pack.json") {
      topLevel.push_back(entry.path());
    }
  }
  std::sort(topLevel.begin(), topLevel.end());
  for (const fs::path& file : topLevel) {
    // The version text is read from beside the packed catalog.
    const fs::path target =
        file.filename() == kVersionText ? app / "aa" / kVersionText : app / file.filename();
    WriteAll(target, ReadAll(file));
  }
}

}  // namespace

BuildResult BuildContent(const std::string& sourceFolder, const std::string& outputFolder) {
  BuildResult result;
  try {
    const fs::path source(sourceFolder);
    const fs::path app = fs::path(outputFolder) / "app";
    const fs::path cdn = fs::path(outputFolder) / "cdn";
    if (!fs::is_directory(source / "Assets"))
      throw std::runtime_error("no Assets folder in " + sourceFolder);
    std::vector<SourceAsset> assets = ReadAssets(source);
    std::vector<BundleRule> rules = ReadRules(source);
    // Start from empty trees so nothing of an earlier build lingers.
    fs::remove_all(app);
    fs::remove_all(cdn);

    std::map<std::string, BuiltBundle> byName;
    for (const SourceAsset& asset : assets) {
      std::string name = BundleOf(asset, rules);
      if (!engine::IsSafeRelativeName(name) || name.find('/') != std::string::npos) {
        throw std::runtime_error("unsafe bundle name " + name);
      }
      byName[name].name = name;
      byName[name].assets.push_back(&asset);
    }
    std::vector<BuiltBundle> bundles;
    for (auto& [name, bundle] : byName) {
      engine::BundleWriter writer(name);
      for (const SourceAsset* asset : bundle.assets) {
        engine::Status added =
            writer.Add(asset->key, asset->bundleType,
                       std::vector<std::uint8_t>(asset->bytes.begin(), asset->bytes.end()));
        if (!added) throw std::runtime_error(added.error().message);
      }
      const fs::path packedBundle = app / "aa" / (name + ".bundle");
      fs::create_directories(packedBundle.parent_path());
      if (engine::Status written = writer.Write(packedBundle.string()); !written) {
        throw std::runtime_error(written.error().message);
      }
      bundle.bytes = ReadAll(packedBundle);
      WriteAll(cdn / (name + ".bundle"), bundle.bytes);
      result.bundles.push_back(name);
      bundles.push_back(bundle);
    }

    std::string packed =
        CatalogText(bundles, std::string("{") + ContentCatalog::kRuntimePathName + "}");
    std::string remote = CatalogText(bundles, "{Game.GameDefine.ASSETS_CDN_URL}");
    WriteAll(app / "aa" / "catalog.json", packed);
    WriteAll(app / "aa" / "catalog.hash", Md5Hex(packed));
    WriteAll(app / "aa" / "settings.json", SettingsText());
    WriteAll(cdn / "catalog_1000.json", remote);
    WriteAll(cdn / "catalog_1000.hash", Md5Hex(remote));
    CopyFiles(source, app);
    result.assetCount = assets.size();
    result.ok = true;
  } catch (const std::exception& error) {
    result.error = error.what();
  }
  return result;
}

}  // namespace tarnwick::pack
