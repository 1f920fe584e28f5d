// Feeds arbitrary text as build-settings.json to a fresh World and runs the checks that read it:
// the reader itself, the AES key and vector lengths, the cache folder name and the gateway lists.
// A file of the wrong shape gives defaults and error lines, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/content_catalog.h"
#include "engine/core/build_settings.h"
#include "shell/content/aes.h"
#include "shell/foundation/game_define.h"
#include "testing/files.h"
#include "testing/test_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TestWorld world;
  testing::WriteText(world->GetPaths().streamingAssetsPath + "/" + engine::BuildSettings::kFileName,
                     std::string(reinterpret_cast<const char*>(data), size));
  auto& settings = world->Service<engine::BuildSettings>();
  for (const char* key : {"appIdentifier", "appVersion", "aesKey", "aesIv"}) {
    (void)settings.Text(key);
  }
  (void)Common::Utils::AES::CheckBuildSettings();
  (void)world->Service<engine::ContentCatalog>().CacheFolderName();
  (void)Game::GameDefine::arrPubCDN();
  (void)Game::GameDefine::arrMyketCDN();
  (void)Game::GameDefine::CDN();
  return 0;
}
