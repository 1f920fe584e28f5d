#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/content/asset.h"
#include "engine/content/deferred_load.h"
#include "engine/content/plain_zip.h"
#include "engine/content/zip_archive.h"
#include "engine/core/dictionary.h"
#include "engine/core/expected.h"
#include "engine/core/object.h"

struct zip;

namespace engine {

// A loaded bundle file: a zip archive holding the index "bundle.json" and one entry per asset,
//   {"name": "<bundle name>",
//    "assets": [{"name": "Assets/Scripts/Main.txt", "type": "TextAsset", "entry": "assets/0"}]}
// The bundle (named after its index) reads an asset's entry when the asset is first loaded,
// with the World's AssetLoaders, and keeps the asset until it unloads.
//
// A bundle from outside is not trusted: a file that is not a readable zip, lacks a well-formed
// index, names an entry the archive lacks or carries a name that could escape a folder (see
// IsSafeRelativeName) is refused with a clear error text instead of loaded.
class AssetBundle : public Object {
 public:
  static constexpr const char* kIndexEntry = "bundle.json";
  // The type name that matches an asset of any type.
  static constexpr std::string_view kAnyType = "Object";

  // With a crc, the zlib CRC-32 of the whole file must equal it. A bundle, never null, or why
  // there is none.
  static Expected<std::shared_ptr<AssetBundle>> LoadFromFile(
      const std::string& path, std::optional<std::uint32_t> crc = std::nullopt);
  static Expected<std::shared_ptr<AssetBundle>> LoadFromMemory(
      std::vector<std::uint8_t> bytes, std::optional<std::uint32_t> crc = std::nullopt);

  // LoadFromFile in the next frame's content phase; a refusal is logged as an error and gives
  // no bundle.
  static LoadRequest<AssetBundle> LoadFromFileAsync(const std::string& path);

  ~AssetBundle() override;

  // Every lookup by name takes an asset's full name, or its file name alone ("bg.png" for
  // "Assets/UI/bg.png") when no asset has that full name and exactly one has that file name.
  bool Contains(const std::string& name) const;
  // In index order.
  std::vector<std::string> GetAllAssetNames() const;
  // Empty for a name the bundle lacks.
  std::string TypeOf(const std::string& name) const;

  // The asset, loaded on first request and the same object afterwards. nullptr for a name the
  // bundle lacks, for a type other than the asset's (unless kAnyType), after Unload, and when
  // loading fails, which is also logged as an error.
  std::shared_ptr<Asset> LoadAsset(const std::string& name, std::string_view typeName = kAnyType);
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& name) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, T::kTypeName));
  }
  // LoadAsset in the next frame's content phase.
  LoadRequest<Asset> LoadAssetAsync(const std::string& name, std::string_view typeName = kAnyType);
  // Every asset of the type that loads, in index order.
  std::vector<std::shared_ptr<Asset>> LoadAllAssets(std::string_view typeName = kAnyType);
  // The parts of an asset that are assets themselves, of the element type: a sprite atlas's
  // sprites, and for a texture the bundle's sprites cut from it. Empty for other assets.
  std::vector<std::shared_ptr<Asset>> LoadAssetWithSubAssets(
      const std::string& name, std::string_view elementType = kAnyType);

  // Closes the archive and forgets the loaded assets; with unloadAllLoadedObjects, also destroys
  // every asset the bundle loaded, so Refs to them go null. The bundle is destroyed either way.
  void Unload(bool unloadAllLoadedObjects);

 private:
  struct IndexEntry {
    std::string name;
    std::string type;
    std::uint64_t entry;  // the archive's index of the asset's bytes
  };
  static constexpr std::size_t kAmbiguous = static_cast<std::size_t>(-1);
  // The index as read when the bundle opened, never changed afterwards. A load holds it, so a
  // loader that unloads the bundle leaves the entry it reads in place.
  struct Index {
    std::vector<IndexEntry> entries;
    // Both view the entries' names; the file names are gathered on the first lookup that
    // misses a full name. The positions sit in one vector in index order, so loads in that
    // order read them one after another.
    FlatDictionary<std::string_view, std::size_t> positions;
    mutable std::optional<std::unordered_map<std::string_view, std::size_t>>
        byFileName;  // kAmbiguous when shared
    bool inNameOrder = true;
  };

  // What the bundle was read from: bytes handed over, or a file's text kept as it was read.
  using ZipBytes = std::variant<std::vector<std::uint8_t>, std::string>;
  static std::span<const std::uint8_t> View(const ZipBytes& bytes);

  explicit AssetBundle(ZipBytes bytes);

  static Expected<std::shared_ptr<AssetBundle>> Open(ZipBytes bytes,
                                                     std::optional<std::uint32_t> crc,
                                                     const std::string& source);
  void OpenArchive();
  void OpenPlainOrArchive();
  void CheckEntryNames() const;
  // The archive's index of the entry with the name; `likely` is where to look first.
  std::optional<std::uint64_t> LocateEntry(std::string_view name, std::uint64_t likely) const;
  void ReadIndex();
  void TakeName(const std::string& name);
  static void Reserve(Index& index, std::size_t count);
  void AddToIndex(Index& index, std::string name, std::string type, const std::string& entry);
  std::vector<std::uint8_t> ReadEntry(std::uint64_t entry);
  std::optional<std::size_t> Find(const std::string& name) const;
  std::shared_ptr<Asset> Load(std::size_t position);
  std::shared_ptr<Asset> RunLoader(const IndexEntry& entry, std::string& failure);
  std::vector<std::shared_ptr<Asset>> TakeLoadedInNameOrder();

  ZipBytes bytes_;  // the archive reads from these, so they outlive it
  // Skip once the whole file's CRC-32 matched the one asked for.
  EntryCrc entryCrc_ = EntryCrc::Check;
  // A plain archive is read without libzip, which opens it only to word an entry's read failure.
  std::optional<std::vector<PlainZipEntry>> plain_;
  // Sorted by name, made when a name is not where it is likely to be.
  mutable std::vector<std::pair<std::string_view, std::uint64_t>> plainNames_;
  ZipArchive archive_;
  std::shared_ptr<const Index> index_;
  // By index position: what was loaded, and what is loading (to refuse an asset that refers to
  // itself).
  std::vector<std::shared_ptr<Asset>> loaded_;
  std::vector<bool> loading_;
};

}  // namespace engine
