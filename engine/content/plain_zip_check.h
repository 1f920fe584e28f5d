#pragma once

#include <cstdint>
#include <span>

#include "engine/core/expected.h"

namespace engine {

// For the fuzz target and tests: when the archive reads as plain, libzip with its consistency
// checks must open it, list the same entries (names, methods, sizes, CRC-32s) and read every
// entry the plain reader reads to the same bytes. Success when that holds or the archive is not
// plain; otherwise the first difference.
Status CheckPlainZipAgainstLibzip(std::span<const std::uint8_t> archive);

}  // namespace engine
