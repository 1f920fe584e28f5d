#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace Common::Utils {

// Texts to gzip bytes (RFC 1952, deflate at the default level) and back. Nothing is caught:
// data that is not complete gzip data throws std::runtime_error.
class GZipHelper {
 public:
  GZipHelper() = delete;

  // Copies src to dest through a 4096-byte buffer until a read gives no bytes.
  static void CopyTo(std::istream& src, std::ostream& dest);
  static std::vector<std::uint8_t> CompressString(const std::string& text);
  // Members written one after another decompress as one text.
  static std::string DecompressString(const std::vector<std::uint8_t>& data);
};

}  // namespace Common::Utils
