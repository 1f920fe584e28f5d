#include "engine/content/plain_bundle_index.h"

#include <algorithm>
#include <string_view>

#include "engine/core/compact_json_scan.h"
#include "engine/core/json.h"

namespace engine {

namespace {

// Follows the parser's events and stops it at the first one a plain index cannot have.
class PlainIndexReader {
 public:
  bool null() { return Scalar(); }
  bool boolean(bool) { return Scalar(); }
  bool number_integer(Json::number_integer_t) { return Scalar(); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(); }
  bool number_float(Json::number_float_t, const std::string&) { return Scalar(); }
  bool binary(Json::binary_t&) { return Scalar(); }

  bool string(std::string& value) {
    if (skipping_ > 0 || slot_ == Slot::Other) return Passed();
    if (slot_ == Slot::None || slot_ == Slot::Assets) return false;
    *Target() = std::move(value);
    slot_ = Slot::None;
    return true;
  }

  bool start_object(std::size_t) {
    if (Skip()) return true;
    if (place_ == Place::Outside) return Enter(Place::Top);
    if (place_ == Place::Assets) {
      asset_ = {};
      seen_ &= ~kAllOfAnAsset;
      return Enter(Place::Asset);
    }
    return false;
  }

  bool start_array(std::size_t) {
    if (Skip()) return true;
    if (place_ != Place::Top || slot_ != Slot::Assets) return false;
    slot_ = Slot::None;
    return Enter(Place::Assets);
  }

  bool key(std::string& key) {
    if (skipping_ > 0) return true;
    slot_ = place_ == Place::Top ? TopSlot(key) : AssetSlot(key);
    if (slot_ == Slot::Other) return true;
    const unsigned bit = 1u << static_cast<unsigned>(slot_);
    if ((seen_ & bit) != 0) return false;  // the tree keeps the last of a repeated key
    seen_ |= bit;
    return true;
  }

  bool end_object() {
    if (skipping_ > 0) return --skipping_, Passed();
    if (place_ == Place::Asset) {
      if ((seen_ & kAllOfAnAsset) != kAllOfAnAsset) return false;
      index_.assets.push_back(std::move(asset_));
      place_ = Place::Assets;
      return true;
    }
    if ((seen_ & kAllOfTheTop) != kAllOfTheTop) return false;
    place_ = Place::Done;
    return true;
  }

  bool end_array() {
    if (skipping_ > 0) return --skipping_, Passed();
    place_ = Place::Top;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::optional<PlainBundleIndex> Result() && {
    if (place_ != Place::Done) return std::nullopt;
    return std::move(index_);
  }

 private:
  enum class Place { Outside, Top, Assets, Asset, Done };
  // What the next value is; the first five name bits of `seen_`.
  enum class Slot { BundleName, Assets, Name, Type, Entry, Other, None };
  static constexpr unsigned kAllOfTheTop = 0b00011;
  static constexpr unsigned kAllOfAnAsset = 0b11100;

  static Slot TopSlot(const std::string& key) {
    if (key == "name") return Slot::BundleName;
    return key == "assets" ? Slot::Assets : Slot::Other;
  }
  static Slot AssetSlot(const std::string& key) {
    if (key == "name") return Slot::Name;
    if (key == "type") return Slot::Type;
    return key == "entry" ? Slot::Entry : Slot::Other;
  }

  std::string* Target() {
    switch (slot_) {
      case Slot::BundleName:
        return &index_.name;
      case Slot::Name:
        return &asset_.name;
      case Slot::Type:
        return &asset_.type;
      default:
        return &asset_.entry;
    }
  }

  bool Enter(Place place) {
    place_ = place;
    slot_ = Slot::None;
    return true;
  }
  // A container that is the value of an ignored key, or inside one.
  bool Skip() {
    if (skipping_ == 0 && slot_ != Slot::Other) return false;
    ++skipping_;
    slot_ = Slot::None;
    return true;
  }
  bool Scalar() {
    if (skipping_ > 0 || slot_ == Slot::Other) return Passed();
    return false;
  }
  bool Passed() {
    if (skipping_ == 0) slot_ = Slot::None;
    return true;
  }

  Place place_ = Place::Outside;
  Slot slot_ = Slot::None;
  int skipping_ = 0;
  unsigned seen_ = 0;
  PlainBundleIndex::Asset asset_;
  PlainBundleIndex index_;
};

// Reads the compact form bundle writers give (keys in their order, texts of printable ASCII
// without quotes or escapes) by a direct scan. It stops at the first character of any other
// form, which the event parser then reads.
class WrittenIndexScanner {
 public:
  explicit WrittenIndexScanner(std::string_view text) : scan_(text) {}

  std::optional<PlainBundleIndex> Read() {
    PlainBundleIndex index;
    if (!scan_.Take(R"({"name":)") || !scan_.Text(index.name) || !scan_.Take(R"(,"assets":[)")) {
      return std::nullopt;
    }
    // Every asset is one object and the top is the only other.
    const std::string_view text = scan_.Whole();
    index.assets.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '{')));
    const bool listed = scan_.ListRest([&] {
      PlainBundleIndex::Asset& asset = index.assets.emplace_back();
      return scan_.Take(R"({"name":)") && scan_.Text(asset.name) && scan_.Take(R"(,"type":)") &&
             scan_.Text(asset.type) && scan_.Take(R"(,"entry":)") && scan_.Text(asset.entry) &&
             scan_.Take("}");
    });
    if (!listed || !scan_.Take("}") || !scan_.AtEnd()) return std::nullopt;
    return index;
  }

 private:
  CompactJsonScan scan_;
};

}  // namespace

std::optional<PlainBundleIndex> ReadPlainBundleIndex(std::span<const std::uint8_t> text) {
  const std::string_view chars(reinterpret_cast<const char*>(text.data()), text.size());
  if (std::optional<PlainBundleIndex> written = WrittenIndexScanner(chars).Read()) return written;
  PlainIndexReader reader;
  if (!Json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
  return std::move(reader).Result();
}

}  // namespace engine
