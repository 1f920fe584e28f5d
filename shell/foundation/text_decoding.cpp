#include "shell/foundation/text_decoding.h"

#include <vector>

namespace Common::Utils {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// Code units of `size` bytes in the given byte order; a trailing partial unit is dropped.
std::vector<char32_t> Units(std::string_view bytes, std::size_t size, bool bigEndian) {
  std::vector<char32_t> units;
  for (std::size_t i = 0; i + size <= bytes.size(); i += size) {
    char32_t unit = 0;
    for (std::size_t b = 0; b < size; ++b) {
      auto byte = static_cast<unsigned char>(bytes[i + (bigEndian ? b : size - 1 - b)]);
      unit = (unit << 8) | byte;
    }
    units.push_back(unit);
  }
  return units;
}

// Unpaired surrogates and a trailing odd byte become the replacement character.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::vector<char32_t> units = Units(bytes, 2, bigEndian);
  std::string text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    bool high = unit >= 0xD800 && unit < 0xDC00;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
    } else {
      AppendUtf8(text, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
  }
  if (bytes.size() % 2 != 0) AppendUtf8(text, kReplacement);
  return text;
}

std::string FromUtf32(std::string_view bytes, bool bigEndian) {
  std::string text;
  for (char32_t unit : Units(bytes, 4, bigEndian)) {
    bool valid = unit < 0x110000 && !(unit >= 0xD800 && unit < 0xE000);
    AppendUtf8(text, valid ? unit : kReplacement);
  }
  if (bytes.size() % 4 != 0) AppendUtf8(text, kReplacement);
  return text;
}

}  // namespace

std::string DecodeText(std::string_view bytes) {
  // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
    return FromUtf32(bytes.substr(4), false);
  if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
    return FromUtf32(bytes.substr(4), true);
  if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
  return std::string(bytes);
}

}  // namespace Common::Utils
