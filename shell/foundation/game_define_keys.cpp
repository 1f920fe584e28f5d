#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "shell/foundation/game_define.h"
#include "shell/foundation/persistent_key_store.h"

namespace Game {

namespace {

// A 32-bit decimal integer with optional surrounding white space and a leading sign.
std::int32_t ParseInt32(std::string_view text) {
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    throw std::out_of_range("Value was either too large or too small for an Int32.");
  }
  if (error != std::errc() || end != text.data() + text.size() || (plus && text.front() == '-')) {
    throw std::invalid_argument("Input string was not in a correct format.");
  }
  return value;
}

}  // namespace

std::int32_t GameDefine::GetSaveKey(const std::string& key) {
  return ParseInt32(PersistentKeyStore::ReadPersistentValue(key));
}

void GameDefine::SaveKey(const std::string& key, std::optional<std::string> value) {
  PersistentKeyStore::SavePersistentValue(key, value);
}

bool GameDefine::IsCNTap() { return GetSaveKey("tap_code") == 2; }

void GameDefine::CheckTapFlag() {
  const std::int32_t stored = GetSaveKey("app_ver_code");
  if (stored >= ParseInt32(VersionInfo::AppVerCode())) return;
  const std::int32_t tap = GetSaveKey("tap_code");
  if (stored <= 0) {
    SaveKey("tap_code", "2");
  } else if (tap == 0) {
    SaveKey("tap_code", "1");
  }
}

}  // namespace Game
