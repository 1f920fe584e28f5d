#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/expected.h"

struct zip;

namespace engine {

// An archive opened by libzip over bytes the caller keeps alive for as long as the archive.
struct ZipDiscard {
  void operator()(zip* archive) const;
};
using ZipArchive = std::unique_ptr<zip, ZipDiscard>;

// Opens the bytes with libzip's stricter consistency checks, which refuse archives whose
// directory and headers disagree; the refusal is libzip's text.
Expected<ZipArchive> OpenZipArchive(std::span<const std::uint8_t> bytes);

// The whole of one entry, inflated and checked by libzip; its failure in libzip's words.
Expected<std::vector<std::uint8_t>> ReadZipEntry(zip* archive, std::uint64_t entry);

}  // namespace engine
