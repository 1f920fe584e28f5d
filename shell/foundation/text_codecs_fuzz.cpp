// Feeds arbitrary bytes to the shell's text codecs, picked by the first byte: gzip
// (GZipHelper::DecompressString throws std::runtime_error for what is not complete gzip data),
// Base64 (Base64Decode refuses what is not exact Base64; what it takes encodes back to the same
// text) and the byte-order-mark text decoder (any bytes give a text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "shell/foundation/base64.h"
#include "shell/foundation/gzip_helper.h"
#include "shell/foundation/text_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      try {
        (void)Common::Utils::GZipHelper::DecompressString(bytes);
      } catch (const std::runtime_error&) {
      }
      break;
    case 1:
      if (auto decoded = Common::Utils::Base64Decode(text)) {
        // The unused low bits of the last character may differ; everything else must return.
        auto again = Common::Utils::Base64Decode(Common::Utils::Base64Encode(*decoded));
        if (!again || *again != *decoded) std::abort();
      }
      break;
    default:
      (void)Common::Utils::DecodeText(text);
      break;
  }
  return 0;
}
