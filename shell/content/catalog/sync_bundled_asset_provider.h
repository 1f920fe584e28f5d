#pragma once

#include "engine/content/providers.h"

namespace Common::Extend {

// Loads an asset from the bundle its synchronous copy depends on. The catalog's in-bundle
// provider already finishes inside the provide call once the bundle is loaded; this one answers
// to the id that synchronous copies name.
class SyncBundledAssetProvider : public engine::BundledAssetProvider {
 public:
  static constexpr const char* kProviderId = "Common.Extend.SyncBundledAssetProvider";

  SyncBundledAssetProvider() : BundledAssetProvider(kProviderId) {}
};

}  // namespace Common::Extend
