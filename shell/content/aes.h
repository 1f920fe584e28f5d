#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Common::Utils {

// AES in CBC mode with PKCS#7 padding. The key is the UTF-8 bytes of `password` (16, 24 or 32
// bytes choose AES-128, -192 or -256), the initialisation vector those of `initialVector` (16
// bytes); an empty one takes the current World's default from the build settings "aesKey" and
// "aesIv". Keys are used as given, without derivation, so `salt` is ignored.
//
// Wrong arguments throw std::invalid_argument; a default that is missing or of the wrong length
// throws std::runtime_error when it is needed. No message or log line holds a key or a text.
class AES {
 public:
  AES() = delete;

  // The lengths the build settings' default key ("aesKey") and vector ("aesIv") must have.
  static constexpr std::size_t kDefaultKeyLength = 32;
  static constexpr std::size_t kDefaultIvLength = 16;

  // Standard Base64 of EncryptToBytes.
  static std::string Encrypt(const std::string& plainText, const std::string& password = "",
                             const std::string& salt = "", const std::string& initialVector = "");

  // Every cipher byte, the padded last block included.
  static std::vector<std::uint8_t> EncryptToBytes(const std::string& plainText,
                                                  const std::string& password = "",
                                                  const std::string& salt = "",
                                                  const std::string& initialVector = "");
  static std::vector<std::uint8_t> EncryptToBytes(std::span<const std::uint8_t> plainBytes,
                                                  const std::string& password = "",
                                                  const std::string& salt = "",
                                                  const std::string& initialVector = "");

  // Base64 cipher text, in which a space stands for "+" (as a URL query delivers it). The
  // plain text loses its trailing NUL characters.
  static std::string Decrypt(const std::string& cipherText, const std::string& password = "",
                             const std::string& salt = "", const std::string& initialVector = "");
  // The plain bytes exactly, as a text.
  static std::string Decrypt(std::span<const std::uint8_t> cipherTextBytes,
                             const std::string& password = "", const std::string& salt = "",
                             const std::string& initialVector = "");

  // Whether both defaults are set with the right lengths; otherwise logs one error line for
  // each setting that is not, naming it and the length it needs.
  static bool CheckBuildSettings();
};

}  // namespace Common::Utils
