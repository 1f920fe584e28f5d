// Feeds arbitrary answer bodies to ContentDecoder: the first byte picks the Content-Encoding,
// the second the size of the pieces the body arrives in. Bytes that are not of the coding, or
// come after its end, fail, never crash; and how the body is cut into pieces changes nothing:
// it decodes as it does in one piece, to the same bytes, or fails as it does in one piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "engine/web/content_decoder.h"

namespace {

constexpr std::string_view kCodings[] = {"gzip", "x-gzip", "deflate", "identity", "", "br"};

struct Decoded {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  bool operator==(const Decoded&) const = default;
};

Decoded Decode(std::string_view coding, std::span<const std::uint8_t> body, std::size_t piece) {
  Decoded decoded;
  engine::ContentDecoder decoder;
  if (!decoder.Start(coding)) return decoded;
  const engine::ContentDecoder::Sink sink = [&decoded](std::span<const std::uint8_t> bytes) {
    decoded.bytes.insert(decoded.bytes.end(), bytes.begin(), bytes.end());
    return engine::Status();
  };
  while (!body.empty()) {
    const std::size_t length = std::min(piece, body.size());
    if (!decoder.Feed(body.first(length), sink)) return {};
    body = body.subspan(length);
  }
  decoded.ok = static_cast<bool>(decoder.End());
  if (!decoded.ok) decoded.bytes.clear();
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view coding = kCodings[data[0] % std::size(kCodings)];
  const std::span<const std::uint8_t> body(data + 2, size - 2);
  const std::size_t piece = static_cast<std::size_t>(data[1]) + 1;
  if (Decode(coding, body, piece) != Decode(coding, body, body.size() + 1)) std::abort();
  return 0;
}
