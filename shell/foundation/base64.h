#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Utils {

// Standard Base64 (RFC 4648: "+" and "/", "=" padding, no line breaks).
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Nothing for a text that is not exactly that form: a character outside the alphabet, padding
// anywhere but the end of the last group, or a length that is not a multiple of 4. The unused
// low bits of the last character are ignored, as most decoders do.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace Common::Utils
