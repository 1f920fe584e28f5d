/*
 * Searches a header list linearly by name; HasHeader and FindHeader both rely on SameHeaderName
 * for the comparison.
 */
#include "engine/web/http_headers.h"

#include <algorithm>
#include <cctype>

namespace engine {

bool SameHeaderName(std::string_view a, std::string_view b) {
  // The unsigned char parameters keep bytes above 127 from reaching std::tolower as negative
  // values, which is undefined.
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool HasHeader(const HttpHeaders& headers, std::string_view name) {
  return std::ranges::any_of(headers,
                             [name](const HttpHeader& h) { return SameHeaderName(h.first, name); });
}

std::optional<std::string> FindHeader(const HttpHeaders& headers, std::string_view name) {
  // Scanned from the back, so with X-A: 1 followed by x-a: 2 the result is 2.
  for (auto field = headers.rbegin(); field != headers.rend(); ++field) {
    if (SameHeaderName(field->first, name)) return field->second;
  }
  return std::nullopt;
}

}  // namespace engine
