#pragma once

#include <string>
#include <string_view>

namespace Common::Utils {

// Text by its byte-order mark: UTF-8 (mark dropped), UTF-16 or UTF-32 in either byte order
// (converted to UTF-8; unpaired surrogates and a trailing partial unit become U+FFFD); without a
// mark, the bytes as they are.
std::string DecodeText(std::string_view bytes);

}  // namespace Common::Utils
