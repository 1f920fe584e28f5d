/*
 * Encrypts and decrypts with AES in CBC mode through OpenSSL. The text forms are a Base64 layer
 * over the byte forms, and both directions end in one routine that settles key and initialisation
 * vector, checks their sizes and runs the cipher. An empty password or vector is replaced by a
 * default from the current World's build settings, held as a service of that World. Bad input and
 * unusable defaults are thrown as exceptions, while the settings check logs them and returns
 * false.
 */
#include "shell/content/aes.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "shell/foundation/base64.h"

namespace Common::Utils {

namespace {

using Bytes = std::vector<std::uint8_t>;

// AES works on 16-byte blocks whatever the key size. In CBC mode this is also the length of the
// initialisation vector and the most that padding can add.
constexpr std::size_t kBlockSize = 16;

struct DefaultSetting {
  const char* key;
  std::size_t length;
};
constexpr DefaultSetting kDefaultPassword{"aesKey", AES::kDefaultKeyLength};
constexpr DefaultSetting kDefaultInitVector{"aesIv", AES::kDefaultIvLength};

std::string Requirement(const DefaultSetting& setting) {
  return "Build setting \"" + std::string(setting.key) + "\" must be a text of " +
         std::to_string(setting.length) + " characters";
}

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// None when the setting is missing or of the wrong length.
std::optional<Bytes> ReadSetting(engine::BuildSettings& settings, const DefaultSetting& setting) {
  std::optional<std::string> text = settings.Text(setting.key);
  if (!text || text->size() != setting.length) return std::nullopt;
  return BytesOf(*text);
}

// The defaults of one World, taken from its build settings on first use.
struct DefaultKeyMaterial {
  // A bad setting is kept as none instead of throwing here, so callers that pass their own value
  // are not stopped by it.
  explicit DefaultKeyMaterial(engine::World& world)
      : initVectorBytes(ReadSetting(world.Service<engine::BuildSettings>(), kDefaultInitVector)),
        passwordBytes(ReadSetting(world.Service<engine::BuildSettings>(), kDefaultPassword)) {}

  std::optional<Bytes> initVectorBytes;
  std::optional<Bytes> passwordBytes;
};

DefaultKeyMaterial& Defaults() { return engine::World::Current().Service<DefaultKeyMaterial>(); }

// The World is consulted only when a default is needed.
Bytes BytesOrDefault(const std::string& given, std::optional<Bytes> DefaultKeyMaterial::*fallback,
                     const DefaultSetting& setting) {
  // A given value is used byte for byte; its length is checked later, in RunCipher.
  if (!given.empty()) return BytesOf(given);
  const std::optional<Bytes>& bytes = Defaults().*fallback;
  if (!bytes) throw std::runtime_error("AES default unusable: " + Requirement(setting));
  return *bytes;
}

const EVP_CIPHER* CipherFor(const Bytes& key) {
  // The key's length alone picks the variant: 24 bytes select AES-192. Nothing is stretched or cut
  // to fit, so a 20-byte password is refused.
  switch (key.size()) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      throw std::invalid_argument("AES key must be 16, 24 or 32 bytes, not " +
                                  std::to_string(key.size()));
  }
}

enum class Direction { Encrypt, Decrypt };

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

Bytes RunCipher(Direction direction, std::span<const std::uint8_t> input,
                const std::string& password, const std::string& initialVector) {
  Bytes key = BytesOrDefault(password, &DefaultKeyMaterial::passwordBytes, kDefaultPassword);
  Bytes iv =
      BytesOrDefault(initialVector, &DefaultKeyMaterial::initVectorBytes, kDefaultInitVector);
  const EVP_CIPHER* cipher = CipherFor(key);
  // OpenSSL receives the vector as a bare pointer and reads 16 bytes from it, so a shorter one
  // would be read past its end.
  if (iv.size() != kBlockSize) {
    throw std::invalid_argument("AES initialisation vector must be 16 bytes, not " +
                                std::to_string(iv.size()));
  }
  // OpenSSL counts in int. Keeping one block free lets both the input size and the padded output
  // size fit.
  if (input.size() > std::numeric_limits<int>::max() - kBlockSize) {
    throw std::length_error("AES input too long");
  }
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int encrypt = direction == Direction::Encrypt ? 1 : 0;
  // Encryption adds 1 to 16 bytes of padding: 20 bytes become 32, and 16 also become 32.
  // Decryption never needs more than this.
  Bytes output(input.size() + kBlockSize);
  int updated = 0, finished = 0;
  if (!context ||
      EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), iv.data(), encrypt) != 1 ||
      EVP_CipherUpdate(context.get(), output.data(), &updated, input.data(),
                       static_cast<int>(input.size())) != 1) {
    // OpenSSL queues its errors per thread; left there, they could be taken for the failure of a
    // later, unrelated call.
    ERR_clear_error();
    throw std::runtime_error("AES cipher could not start");
  }
  // The last block goes right behind what the update wrote. For 20 bytes to encrypt, the update
  // gives 16 and this call another 16.
  if (EVP_CipherFinal_ex(context.get(), output.data() + updated, &finished) != 1) {
    // Decryption is the only way to get here: the last block's padding is wrong.
    ERR_clear_error();
    throw std::invalid_argument("AES cipher text has bad padding");
  }
  output.resize(static_cast<std::size_t>(updated + finished));
  return output;
}

}  // namespace

std::string AES::Encrypt(const std::string& plainText, const std::string& password,
                         const std::string& salt, const std::string& initialVector) {
  return Base64Encode(EncryptToBytes(plainText, password, salt, initialVector));
}

std::vector<std::uint8_t> AES::EncryptToBytes(const std::string& plainText,
                                              const std::string& password, const std::string& salt,
                                              const std::string& initialVector) {
  // The temporary bytes live until the call returns, so the span made from them stays valid
  // throughout.
  return EncryptToBytes(BytesOf(plainText), password, salt, initialVector);
}

std::vector<std::uint8_t> AES::EncryptToBytes(std::span<const std::uint8_t> plainBytes,
                                              const std::string& password,
                                              const std::string& /*salt*/,
                                              const std::string& initialVector) {
  return RunCipher(Direction::Encrypt, plainBytes, password, initialVector);
}

// Unlike the byte form, this one drops trailing NULs, so a plain text that ends in NULs does not
// come back whole.
std::string AES::Decrypt(const std::string& cipherText, const std::string& password,
                         const std::string& salt, const std::string& initialVector) {
  std::string base64 = cipherText;
  // Form decoding of a URL turns '+' into a space. Base64 has no space of its own, so the change
  // back is unambiguous.
  std::replace(base64.begin(), base64.end(), ' ', '+');
  std::optional<Bytes> cipherBytes = Base64Decode(base64);
  if (!cipherBytes) throw std::invalid_argument("AES cipher text is not valid Base64");
  std::string plainText = Decrypt(*cipherBytes, password, salt, initialVector);
  // With nothing but NULs, npos + 1 wraps to 0 and the text becomes empty.
  plainText.erase(plainText.find_last_not_of('\0') + 1);
  return plainText;
}

std::string AES::Decrypt(std::span<const std::uint8_t> cipherTextBytes, const std::string& password,
                         const std::string& /*salt*/, const std::string& initialVector) {
  // Padding gives even an empty plain text one full block, so encryption never yields an empty
  // result. Checking here also keeps a wrong length apart from the bad padding error.
  if (cipherTextBytes.empty() || cipherTextBytes.size() % kBlockSize != 0) {
    throw std::invalid_argument("AES cipher text must be a positive multiple of 16 bytes, not " +
                                std::to_string(cipherTextBytes.size()));
  }
  Bytes plainBytes = RunCipher(Direction::Decrypt, cipherTextBytes, password, initialVector);
  return std::string(plainBytes.begin(), plainBytes.end());
}

bool AES::CheckBuildSettings() {
  const DefaultKeyMaterial& defaults = Defaults();
  bool usable = true;
  for (const auto& [bytes, setting] : {std::pair{&defaults.passwordBytes, kDefaultPassword},
                                       std::pair{&defaults.initVectorBytes, kDefaultInitVector}}) {
    // Tests whether the setting could be read. The loop goes on after a failure, so one call
    // reports both settings.
    if (*bytes) continue;
    engine::LogError(Requirement(setting));
    usable = false;
  }
  return usable;
}

}  // namespace Common::Utils
