// Arbitrary bytes to the plain zip reader: it must never crash, and whatever it accepts libzip
// must accept with the same entries and bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "engine/content/plain_zip_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (engine::Status same = engine::CheckPlainZipAgainstLibzip(std::span(data, size)); !same) {
    std::fprintf(stderr, "%s\n", same.error().message.c_str());
    std::abort();
  }
  return 0;
}
