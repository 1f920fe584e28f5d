// Internal ids: the installable transform and the "{Name}" placeholders.
#include "engine/content/content_catalog.h"
#include "engine/core/world.h"

namespace engine {

// A later value replaces an earlier one. These names are looked up before the built-in ones, so a
// placeholder set here can override the runtime path.
void ContentCatalog::SetPlaceholder(const std::string& name, std::string value) {
  placeholders_[name] = std::move(value);
}

// Makes one pass from left to right and does not scan inserted values again, so a value containing
// braces cannot cause a loop. With X set to "b", "{X}/{Y}" gives "b/{Y}": an unknown name keeps
// its braces, and an unclosed brace is copied as it is.
std::string ContentCatalog::ResolvePlaceholders(const std::string& text) const {
  std::string resolved;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('{', at);
    size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) {
      resolved += text.substr(at);
      break;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    resolved += text.substr(at, open - at);
    if (auto found = placeholders_.find(name); found != placeholders_.end()) {
      resolved += found->second;
    } else if (name == kRuntimePathName) {
      resolved += RuntimePath();
    } else if (name == kPersistentDataPathName) {
      resolved += world_.GetPaths().persistentDataPath;
    } else {
      resolved += text.substr(open, close - open + 1);
    }
    at = close + 1;
  }
  return resolved;
}

std::string ContentCatalog::TransformInternalId(const IResourceLocation& location) const {
  // A transform sees the raw location, and placeholders in its result are still resolved.
  return ResolvePlaceholders(transform_ ? transform_(location) : location.InternalId());
}

bool ContentCatalog::IsRemote(const std::string& path) {
  // Searching backwards from position 0 tests the prefix alone. The comparison is case-sensitive.
  return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

}  // namespace engine
