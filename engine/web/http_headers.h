#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// An ordered list of HTTP header fields, names as written.
using HttpHeader = std::pair<std::string, std::string>;
using HttpHeaders = std::vector<HttpHeader>;

// Header names compare without regard to ASCII case.
bool SameHeaderName(std::string_view a, std::string_view b);
bool HasHeader(const HttpHeaders& headers, std::string_view name);
// The value of the last field with that name.
std::optional<std::string> FindHeader(const HttpHeaders& headers, std::string_view name);

}  // namespace engine
