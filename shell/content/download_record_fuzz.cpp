// Feeds arbitrary text as the download record CachedFiles.txt to the downloader, which reads it
// on first use: an invalid record gives an empty one, unsafe entries are dropped, and what is
// kept answers every question about its versions and writes back, never leaving the cache folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/path_safety.h"
#include "shell/content/downloader.h"
#include "testing/files.h"
#include "testing/test_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Common::Utils::Downloader;
  testing::TestWorld world;
  const std::string cacheFolder = world->GetPaths().persistentDataPath + Downloader::CachedDir();
  testing::WriteText(Downloader::CachedFile(),
                     std::string(reinterpret_cast<const char*>(data), size));
  for (const auto& [key, item] : Downloader::CachedList()) {
    for (const std::string& hash : item->CachedHash()) {
      if (!engine::ResolvesInsideFolder(cacheFolder, item->GetCachePath(hash))) std::abort();
      (void)Downloader::IsUrlCached(key, hash);
      (void)Downloader::GetUrlCachedPath(key, hash);
    }
    (void)item->IsVersionCached(item->Hash(), item->Crc());
  }
  Downloader::SerializationCachedFile();
  return 0;
}
