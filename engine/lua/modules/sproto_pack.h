#pragma once

#include <string>
#include <string_view>

// The 0-packing of sproto messages: each 8-byte group (the input is padded with zeros) becomes
// a bit mask of its non-zero bytes followed by those bytes; mask 0xff starts a run of groups
// copied as they are, for data with few zeros.
namespace engine::lua {

std::string SprotoPack(std::string_view bytes);
// Throws SprotoError when the packed bytes end early. The result keeps the padding.
std::string SprotoUnpack(std::string_view packed);

}  // namespace engine::lua
