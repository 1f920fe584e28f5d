#include "engine/content/asset_bundle.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/content/asset_loaders.h"
#include "engine/content/assets.h"
#include "engine/content/catalog_data.h"
#include "engine/content/crc.h"
#include "engine/content/plain_bundle_index.h"
#include "engine/core/file_io.h"
#include "engine/core/json.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// Why a bundle is refused; Open turns it into the error text.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool TypeMatches(std::string_view wanted, std::string_view actual) {
  return wanted == AssetBundle::kAnyType || wanted == actual;
}

}  // namespace

AssetBundle::AssetBundle(ZipBytes bytes) : bytes_(std::move(bytes)) {}

std::span<const std::uint8_t> AssetBundle::View(const ZipBytes& bytes) {
  return std::visit(
      [](const auto& held) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(held.data()),
                                             held.size());
      },
      bytes);
}

AssetBundle::~AssetBundle() = default;

Expected<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromFile(const std::string& path,
                                                                 std::optional<std::uint32_t> crc) {
  Expected<std::string> text = ReadWholeFile(path);
  if (!text) {
    return Failure(
        fmt::format("Could not read the AssetBundle file '{0}': {1}", path, text.error().message),
        text.error().code);
  }
  return Open(std::move(*text), crc, fmt::format("AssetBundle file '{0}'", path));
}

Expected<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromMemory(
    std::vector<std::uint8_t> bytes, std::optional<std::uint32_t> crc) {
  return Open(std::move(bytes), crc, "AssetBundle in memory");
}

LoadRequest<AssetBundle> AssetBundle::LoadFromFileAsync(const std::string& path) {
  return LoadRequest<AssetBundle>::Start([path]() -> std::shared_ptr<AssetBundle> {
    Expected<std::shared_ptr<AssetBundle>> bundle = LoadFromFile(path);
    if (bundle) return *bundle;
    World::Current().GetLog().Error(bundle.error().message);
    return nullptr;
  });
}

Expected<std::shared_ptr<AssetBundle>> AssetBundle::Open(ZipBytes bytes,
                                                         std::optional<std::uint32_t> crc,
                                                         const std::string& source) {
  if (crc) {
    if (const std::uint32_t calculated = Crc32(0, View(bytes)); calculated != *crc) {
      return Failure(
          fmt::format("CRC mismatch: expected {0}, calculated {1} from the data. Will not load {2}",
                      *crc, calculated, source));
    }
  }
  std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(bytes)));
  if (crc) bundle->entryCrc_ = EntryCrc::Skip;
  try {
    bundle->OpenPlainOrArchive();
    bundle->ReadIndex();
  } catch (const std::exception& refusal) {
    return Failure(fmt::format("Will not load {0}: {1}", source, refusal.what()));
  }
  return bundle;
}

void AssetBundle::OpenArchive() {
  Expected<ZipArchive> archive = OpenZipArchive(View(bytes_));
  if (!archive) throw Refusal(archive.error().message);
  archive_ = std::move(*archive);
}

void AssetBundle::OpenPlainOrArchive() {
  plain_ = ReadPlainZipDirectory(View(bytes_));
  if (!plain_) OpenArchive();
}

std::optional<std::uint64_t> AssetBundle::LocateEntry(std::string_view name,
                                                      std::uint64_t likely) const {
  if (!plain_) {
    const zip_int64_t found =
        zip_name_locate(archive_.get(), std::string(name).c_str(), ZIP_FL_ENC_RAW);
    if (found < 0) return std::nullopt;
    return static_cast<std::uint64_t>(found);
  }
  // Plain names are distinct, so the likely entry, when it has the name, is the one.
  if (likely < plain_->size() && (*plain_)[likely].name == name) return likely;
  if (plainNames_.empty()) {
    plainNames_.reserve(plain_->size());
    for (std::size_t i = 0; i < plain_->size(); ++i) plainNames_.emplace_back((*plain_)[i].name, i);
    std::sort(plainNames_.begin(), plainNames_.end());
  }
  auto found = std::lower_bound(
      plainNames_.begin(), plainNames_.end(), name,
      [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  if (found == plainNames_.end() || found->first != name) return std::nullopt;
  return found->second;
}

void AssetBundle::CheckEntryNames() const {
  if (plain_) {
    for (const PlainZipEntry& entry : *plain_) {
      if (!IsSafeRelativeName(entry.name)) {
        throw Refusal(fmt::format("unsafe entry name '{0}'", entry.name));
      }
    }
    return;
  }
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!entry || !IsSafeRelativeName(entry)) {
      throw Refusal(fmt::format("unsafe entry name '{0}'", entry ? entry : ""));
    }
  }
}

void AssetBundle::ReadIndex() {
  // Every name is checked, not only the ones the index uses: an archive that carries an escaping
  // name is hostile whatever its index says.
  CheckEntryNames();
  const std::optional<std::uint64_t> indexEntry = LocateEntry(kIndexEntry, 0);
  if (!indexEntry) throw Refusal(fmt::format("the archive has no {0}", kIndexEntry));
  const std::vector<std::uint8_t> text = ReadEntry(*indexEntry);
  auto index = std::make_shared<Index>();
  if (std::optional<PlainBundleIndex> plain = ReadPlainBundleIndex(text)) {
    TakeName(plain->name);
    Reserve(*index, plain->assets.size());
    for (PlainBundleIndex::Asset& asset : plain->assets) {
      AddToIndex(*index, std::move(asset.name), std::move(asset.type), asset.entry);
    }
  } else {
    try {
      const Json tree = Json::parse(text);
      TakeName(tree.at("name").get<std::string>());
      const Json& assets = tree.at("assets");
      if (!assets.is_array()) {
        throw Refusal(fmt::format("malformed {0}: no asset list", kIndexEntry));
      }
      Reserve(*index, assets.size());
      for (const Json& asset : assets) {
        AddToIndex(*index, asset.at("name").get<std::string>(), asset.at("type").get<std::string>(),
                   asset.at("entry").get<std::string>());
      }
    } catch (const Json::exception& malformed) {
      throw Refusal(fmt::format("malformed {0}: {1}", kIndexEntry, malformed.what()));
    }
  }
  index->inNameOrder =
      std::is_sorted(index->entries.begin(), index->entries.end(),
                     [](const IndexEntry& a, const IndexEntry& b) { return a.name < b.name; });
  loaded_.resize(index->entries.size());
  loading_.assign(index->entries.size(), false);
  index_ = std::move(index);
}

void AssetBundle::Reserve(Index& index, std::size_t count) {
  index.entries.reserve(count);
  index.positions.reserve(count);
}

void AssetBundle::TakeName(const std::string& name) {
  if (name.empty()) throw Refusal("the bundle's name is empty");
  SetName(name);
}

void AssetBundle::AddToIndex(Index& index, std::string name, std::string type,
                             const std::string& entry) {
  if (!IsSafeRelativeName(name)) throw Refusal(fmt::format("unsafe asset name '{0}'", name));
  if (!IsSafeRelativeName(entry)) throw Refusal(fmt::format("unsafe entry name '{0}'", entry));
  if (type.empty()) throw Refusal(fmt::format("asset '{0}' has no type", name));
  // Reserved for every asset, so the entries never move and the views stay valid. A refusal
  // drops the whole index, this entry with it.
  const std::size_t position = index.entries.size();
  IndexEntry& added = index.entries.emplace_back(IndexEntry{std::move(name), std::move(type), 0});
  if (!index.positions.emplace(added.name, position).second) {
    throw Refusal(fmt::format("asset '{0}' is listed twice", added.name));
  }
  // A writer puts the index first and the entries after it in index order.
  const std::optional<std::uint64_t> found = LocateEntry(entry, position + 1);
  if (!found) {
    throw Refusal(fmt::format("asset '{0}' names the entry '{1}', which the archive lacks",
                              added.name, entry));
  }
  added.entry = *found;
}

std::vector<std::uint8_t> AssetBundle::ReadEntry(std::uint64_t entry) {
  if (plain_) {
    if (auto bytes = ReadPlainZipEntry(View(bytes_), (*plain_)[entry], entryCrc_))
      return std::move(*bytes);
    if (!archive_) OpenArchive();
  }
  Expected<std::vector<std::uint8_t>> bytes = ReadZipEntry(archive_.get(), entry);
  if (!bytes) throw Refusal(bytes.error().message);
  return std::move(*bytes);
}

std::optional<std::size_t> AssetBundle::Find(const std::string& name) const {
  if (!index_) return std::nullopt;
  if (auto found = index_->positions.find(name); found != index_->positions.end()) {
    return found->second;
  }
  if (!index_->byFileName) {
    auto& byFileName = index_->byFileName.emplace();
    for (std::size_t position = 0; position < index_->entries.size(); ++position) {
      const std::string_view stored = index_->entries[position].name;
      if (const size_t slash = stored.rfind('/'); slash != std::string_view::npos) {
        auto [named, isNew] = byFileName.emplace(stored.substr(slash + 1), position);
        if (!isNew) named->second = kAmbiguous;
      }
    }
  }
  auto named = index_->byFileName->find(name);
  if (named == index_->byFileName->end() || named->second == kAmbiguous) return std::nullopt;
  return named->second;
}

bool AssetBundle::Contains(const std::string& name) const { return Find(name).has_value(); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  if (!index_) return names;
  for (const auto& entry : index_->entries) names.push_back(entry.name);
  return names;
}

std::string AssetBundle::TypeOf(const std::string& name) const {
  const std::optional<std::size_t> position = Find(name);
  return position ? index_->entries[*position].type : std::string();
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(const std::string& name, std::string_view typeName) {
  const std::optional<std::size_t> position = Find(name);
  if (!position || !TypeMatches(typeName, index_->entries[*position].type)) return nullptr;
  return Load(*position);
}

LoadRequest<Asset> AssetBundle::LoadAssetAsync(const std::string& name, std::string_view typeName) {
  auto self = std::static_pointer_cast<AssetBundle>(shared_from_this());
  return LoadRequest<Asset>::Start(
      [self, name, type = std::string(typeName)] { return self->LoadAsset(name, type); });
}

std::shared_ptr<Asset> AssetBundle::Load(std::size_t position) {
  // A loader may load other assets or even unload the bundle: the index stays held, and the
  // slots are written back only while the bundle still has this index.
  const std::shared_ptr<const Index> index = index_;
  const IndexEntry& entry = index->entries[position];
  if (std::shared_ptr<Asset>& cached = loaded_[position]) {
    if (!cached->IsDestroyed()) return cached;
    cached.reset();
  }
  World::Scope scope(GetWorld());
  std::string failure;
  std::shared_ptr<Asset> asset;
  if (loading_[position]) {
    failure = "it refers to itself";
  } else {
    loading_[position] = true;
    asset = RunLoader(entry, failure);
    if (index_ == index) loading_[position] = false;
  }
  if (!asset) {
    GetWorld().GetLog().Error(
        fmt::format("Failed to load asset '{0}' of type '{1}' from AssetBundle '{2}': {3}",
                    entry.name, entry.type, Name(), failure));
    return nullptr;
  }
  if (index_ == index) loaded_[position] = asset;
  return asset;
}

std::shared_ptr<Asset> AssetBundle::RunLoader(const IndexEntry& entry, std::string& failure) {
  const AssetLoaders::Loader* registered = GetWorld().Service<AssetLoaders>().Find(entry.type);
  if (!registered) {
    failure = "no loader is registered for the type";
    return nullptr;
  }
  const AssetLoaders::Loader loader = *registered;  // a loader may register loaders
  try {
    auto asset = loader(entry.name, ReadEntry(entry.entry), *this);
    if (!asset) failure = "the loader returned nothing";
    return asset;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "the loader threw an unknown exception";
  }
  return nullptr;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(std::string_view typeName) {
  std::vector<std::shared_ptr<Asset>> assets;
  for (const auto& name : GetAllAssetNames()) {
    if (auto asset = LoadAsset(name, typeName)) assets.push_back(std::move(asset));
  }
  return assets;
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAssetWithSubAssets(
    const std::string& name, std::string_view elementType) {
  std::vector<std::shared_ptr<Asset>> parts;
  const auto asset = LoadAsset(name);
  if (auto atlas = std::dynamic_pointer_cast<SpriteAtlas>(asset)) {
    parts.assign(atlas->GetSprites().begin(), atlas->GetSprites().end());
  } else if (auto texture = std::dynamic_pointer_cast<Texture2D>(asset)) {
    for (const auto& part : LoadAllAssets(Sprite::kTypeName)) {
      auto sprite = std::dynamic_pointer_cast<Sprite>(part);
      if (sprite && sprite->GetTexture() == texture) parts.push_back(part);
    }
  }
  std::erase_if(parts,
                [&](const auto& part) { return !TypeMatches(elementType, part->TypeName()); });
  return parts;
}

// Loaded assets are destroyed in name order.
std::vector<std::shared_ptr<Asset>> AssetBundle::TakeLoadedInNameOrder() {
  if (!index_) return {};
  if (index_->inNameOrder) {
    // The slots already are in name order: taken as they are, without a second list.
    std::vector<std::shared_ptr<Asset>> loaded = std::move(loaded_);
    std::erase(loaded, nullptr);
    return loaded;
  }
  std::vector<std::size_t> order;
  for (std::size_t position = 0; position < loaded_.size(); ++position) {
    if (loaded_[position]) order.push_back(position);
  }
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return index_->entries[a].name < index_->entries[b].name;
  });
  std::vector<std::shared_ptr<Asset>> loaded;
  loaded.reserve(order.size());
  for (std::size_t position : order) loaded.push_back(std::move(loaded_[position]));
  return loaded;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (IsDestroyed()) return;
  std::vector<std::shared_ptr<Asset>> loaded = TakeLoadedInNameOrder();
  loaded_ = {};
  loading_ = {};
  archive_.reset();
  plain_.reset();
  plainNames_ = {};
  bytes_ = {};
  index_.reset();
  if (unloadAllLoadedObjects) {
    for (const auto& asset : loaded) GetWorld().DestroyImmediate(*asset);
  }
  GetWorld().DestroyImmediate(*this);
}

}  // namespace engine
