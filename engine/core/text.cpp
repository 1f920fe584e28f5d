#include "engine/core/text.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::string ToLowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string FileNameOf(const std::string& address) {
  size_t slash = address.find_last_of('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string LastPathSegment(const std::string& url) {
  return FileNameOf(url.substr(0, url.find_first_of("?#")));
}

}  // namespace engine
