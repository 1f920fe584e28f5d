#include "shell/platform/sdk/firebase_help.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/log.h"

namespace Game::SDK {

namespace {

// The zeros of the runs of ten decimal digits in the Basic Multilingual Plane. Digits beyond
// it are two UTF-16 units each, and neither unit is a digit on its own.
constexpr std::array<char32_t, 37> kDigitZeros = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

bool IsDigit(char32_t c) {
  // Each run is its zero and the nine code points after it: 0x0661 belongs to the run at 0x0660,
  // which ends at 0x0669.
  return std::any_of(kDigitZeros.begin(), kDigitZeros.end(),
                     [c](char32_t zero) { return c >= zero && c < zero + 10; });
}

// The code points of UTF-8 text; a malformed sequence gives U+FFFD for its first byte.
std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the length: 110 means two bytes, 1110 three, 11110 four.
    // Anything else, such as a stray continuation byte, gets 0 and is malformed.
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. A single byte is taken whole, since the mask would cut off one of its bits.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    // A sequence cut short by the end of the text is refused here, which keeps the loop below from
    // reading past it.
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      // Each further byte adds six bits: D9 A1 gives 0x19, then 0x19 * 64 + 0x21 = 0x661.
      point = (point << 6) | (next & 0x3F);
    }
    points.push_back(valid ? point : U'\uFFFD');
    // After a malformed sequence only one byte is skipped, so the bytes behind it are tried as new
    // beginnings.
    i += valid ? length : 1;
  }
  return points;
}

std::size_t Utf16Length(const std::vector<char32_t>& points) {
  std::size_t units = 0;
  for (char32_t c : points) units += c > 0xFFFF ? 2 : 1;
  return units;
}

bool AllDigits(std::vector<char32_t>::const_iterator begin,
               std::vector<char32_t>::const_iterator end) {
  // An empty range yields true, which is why IsInteger accepts the empty text and IsNumber has to
  // test for empty sides itself.
  return std::all_of(begin, end, IsDigit);
}

}  // namespace

void FirebaseHelp::DebugLog(const std::string& s) { engine::LogInfo(s); }

bool FirebaseHelp::IsInteger(const std::optional<std::string>& s) {
  if (!s) return false;
  const std::vector<char32_t> points = CodePoints(*s);
  return Utf16Length(points) <= 8 && AllDigits(points.begin(), points.end());
}

bool FirebaseHelp::IsNumber(const std::optional<std::string>& s) {
  if (!s) return false;
  const std::vector<char32_t> points = CodePoints(*s);
  // This is the first point; a second one lands in the right-hand part and fails there as a
  // non-digit, as in "1.2.3".
  const auto point = std::find(points.begin(), points.end(), U'.');
  return point != points.begin() && point != points.end() && point + 1 != points.end() &&
         AllDigits(points.begin(), point) && AllDigits(point + 1, points.end());
}

}  // namespace Game::SDK
