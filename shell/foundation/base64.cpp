/*
 * Turns bytes into Base64 text and back, answering malformed text with an empty optional. Encoding
 * packs three bytes into 24 bits and emits four characters. Decoding checks length and padding
 * first, strips the padding, then looks up each character in a table built at compile time from
 * the encoder's alphabet.
 */
#include "shell/foundation/base64.h"

#include <algorithm>
#include <array>

namespace Common::Utils {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kNotBase64 = -1;

constexpr std::array<std::int8_t, 256> kSextets = [] {
  std::array<std::int8_t, 256> sextets{};
  sextets.fill(kNotBase64);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    sextets[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return sextets;
}();

// The number of "=" ending the text; none when there are more than two, nothing else, or one
// anywhere before the last character of data.
std::optional<std::size_t> PaddingOf(std::string_view text) {
  std::size_t lastData = text.find_last_not_of('=');
  if (lastData == std::string_view::npos) return std::nullopt;
  std::size_t padding = text.size() - lastData - 1;
  // In "Zg==Zm9v" the first "=" is at 2 and the last data character at 7, so the text is refused.
  if (padding > 2 || text.find('=') < lastData) return std::nullopt;
  return padding;
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (count > 2) group |= bytes[i + 2];
    for (std::size_t c = 0; c < 4; ++c) {
      // A group of count bytes fills count + 1 characters: the single byte "f" gives "Zg" and then
      // two "=".
      text += c <= count ? kAlphabet[(group >> (18 - 6 * c)) & 0x3F] : '=';
    }
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return std::vector<std::uint8_t>();
  std::optional<std::size_t> padding = PaddingOf(text);
  if (!padding) return std::nullopt;
  text.remove_suffix(*padding);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int pending = 0;
  for (char c : text) {
    std::int8_t sextet = kSextets[static_cast<unsigned char>(c)];
    if (sextet == kNotBase64) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      // The cast keeps the low 8 bits, so bytes already emitted may remain above them. For "Zg" 12
      // bits arrive, 8 go out and 4 are dropped.
      bytes.push_back(static_cast<std::uint8_t>(bits >> pending));
    }
  }
  return bytes;
}

}  // namespace Common::Utils
