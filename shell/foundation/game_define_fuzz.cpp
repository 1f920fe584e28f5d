// Feeds arbitrary version texts to GameDefine: the packed text, then after the first NUL byte the
// server's copy. Every property reads them (channel, gateway entry, server version, flags) and
// falls back to its default for what is missing or malformed, never crashing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/foundation/game_define.h"
#include "testing/test_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VI = Game::GameDefine::VersionInfo;
  testing::TestWorld world;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  VI::SrcStr() = std::string(input.substr(0, split));
  if (split != std::string_view::npos) VI::TarStr() = std::string(input.substr(split + 1));
  (void)VI::Channel();
  (void)VI::ChannelSub();
  (void)VI::AppVer();
  (void)VI::AppVerCode();
  (void)VI::LocVer();
  (void)VI::ResVer();
  (void)VI::Date();
  (void)VI::CurGateway();
  (void)VI::Gatelist();
  (void)VI::EnableUpdate();
  (void)VI::IOSAppID();
  (void)VI::NewVer();
  (void)VI::SerVer();
  (void)VI::ClearCache();
  (void)VI::CustomDownloader();
  (void)VI::EnableIOSCheck();
  (void)VI::IsDebug();
  (void)VI::Locale();
  (void)VI::Device();
  (void)VI::Platform();
  (void)Game::GameDefine::IsTapTapVersion();
  (void)Game::GameDefine::CDN();
  return 0;
}
