// Feeds arbitrary gateway answers to HTTPManager::DecodeAnswerBody and reads the result as JSON,
// as DecodeResult does: the wrapping is stripped, the Base64 decoded, the AES cipher and its
// padding undone. The first byte picks whether the rest is the body as it came, or a plain text
// that is encrypted and wrapped first, so that mutations also reach the JSON behind a valid cipher
// (and must come back as they went in, less trailing NULs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/core/build_settings.h"
#include "engine/core/json.h"
#include "shell/content/aes.h"
#include "shell/content/http_manager.h"
#include "testing/test_world.h"

namespace {

std::string Wrapped(const std::string& plain) {
  return "[" + Common::Utils::AES::Encrypt(plain) + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::TestWorld world;
  static const bool keyed = [] {
    auto& settings = world->Service<engine::BuildSettings>();
    settings.Set("aesKey", "0123456789abcdef0123456789abcdef");
    settings.Set("aesIv", "fedcba9876543210");
    return true;
  }();
  (void)keyed;
  world.ClearLogs();
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool encrypt = data[0] % 2 == 1;
  std::string plain;
  try {
    plain = Common::Utils::HTTPManager::DecodeAnswerBody(encrypt ? Wrapped(rest) : rest);
  } catch (const std::invalid_argument&) {
    if (encrypt) std::abort();
    return 0;
  }
  if (encrypt && plain != rest.substr(0, rest.find_last_not_of('\0') + 1)) std::abort();
  const engine::Json answer = engine::Json::parse(plain, nullptr, false);
  (void)answer;
  return 0;
}
