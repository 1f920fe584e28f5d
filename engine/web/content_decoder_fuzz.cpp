// Feeds arbitrary answer bodies to ContentDecoder: the first byte picks the Content-Encoding,
// the second the size of the pieces the body arrives in. Bytes that are not of the coding, or
// come after its end, fail; nothing crashes and the output stays bounded by zlib's own checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/web/content_decoder.h"

namespace {

constexpr std::string_view kCodings[] = {"gzip", "x-gzip", "deflate", "identity", "", "br"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view coding = kCodings[data[0] % std::size(kCodings)];
  const std::size_t piece = static_cast<std::size_t>(data[1]) + 1;
  std::span<const std::uint8_t> body(data + 2, size - 2);
  engine::ContentDecoder decoder;
  if (!decoder.Start(coding)) return 0;
  std::size_t decoded = 0;
  const engine::ContentDecoder::Sink sink = [&decoded](std::span<const std::uint8_t> bytes) {
    decoded += bytes.size();
    return engine::Status();
  };
  while (!body.empty()) {
    const std::size_t length = std::min(piece, body.size());
    if (!decoder.Feed(body.first(length), sink)) return 0;
    body = body.subspan(length);
  }
  (void)decoder.End();
  return 0;
}
