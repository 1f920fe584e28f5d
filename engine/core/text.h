#pragma once

#include <string>
#include <string_view>

namespace engine {

// Every occurrence of `from` (not empty) replaced by `to`, left to right; replacements are not
// searched again.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// The text with ASCII letters in lower case; other bytes stay as they are.
std::string ToLowerAscii(std::string text);

// The text after the last "/" (all of it without one): an address's or a path's file name.
std::string FileNameOf(const std::string& address);

// The last segment of an address's path, without query or fragment.
std::string LastPathSegment(const std::string& url);

// A flag as the log writes it: "True" or "False".
inline const char* BoolText(bool value) { return value ? "True" : "False"; }

// Equal texts. Two views of the same characters are equal without reading them, so keys that
// borrow their texts from one owner compare without touching that owner's memory.
inline bool SameText(std::string_view left, std::string_view right) {
  return (left.data() == right.data() && left.size() == right.size()) || left == right;
}

}  // namespace engine
