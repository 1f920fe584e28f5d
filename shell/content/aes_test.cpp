/*
 * Checks the AES class against cipher texts computed outside it, and against its rules on padding,
 * trailing NULs, spaces, key lengths and unusable defaults. The tests built on AesTest run in a
 * world whose build settings already hold the test key and vector, so a call without a password or
 * vector reaches those. The AesDefaults tests build one world per case instead, because there the
 * settings themselves are what varies. Failing inputs are kept in tables that pair each case with
 * the message it must give.
 */
#include "shell/content/aes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/build_settings.h"
#include "shell/foundation/base64.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace {

using Common::Utils::AES;
using Common::Utils::Base64Decode;
using engine::LogType;
using ::testing::HasSubstr;
using namespace std::string_literals;

// 32 ASCII characters, so 32 bytes: the length the setting needs, and the one that selects
// AES-256. The known cipher texts depend on this value and on the vector below, so a change to
// either means computing them again.
constexpr const char* kTestKey = "TestKey-For-Shell-AES-256-CBC-01";
constexpr const char* kTestIv = "TestIV-For-CBC-1";
// Eight bytes, which padding fills up to one block of 16; that is why each known cipher text is 24
// Base64 characters.
constexpr const char* kKnownPlain = "k=v&a=1&";
// printf 'k=v&a=1&' | openssl enc -aes-256-cbc -K <hex of kTestKey> -iv <hex of kTestIv> -base64 -A
constexpr const char* kKnownCipher = "dgA1Qiv+ZEW76WNjW9VLtQ==";
// The same with -aes-128-cbc -K <hex of kOverrideKey>, once with -iv <hex of kOverrideIv> and
// once with -iv <hex of kTestIv>; then with -aes-192-cbc -K <hex of kOverrideKey192>.
constexpr const char* kOverrideKey = "Override-Key-128";
constexpr const char* kOverrideIv = "Other-IV-16bytes";
constexpr const char* kOverrideCipher = "jfcobT9yHTzBmHlASTRaWA==";
constexpr const char* kOverrideKeyDefaultIvCipher = "6/uk6B2kTcf3zA9iVqpZNQ==";
constexpr const char* kOverrideKey192 = "Override-Key-For-AES-192";
constexpr const char* kOverride192Cipher = "yLUmTsjFQa/6Boflzoh/6w==";

// An absent value leaves its setting unset, which is a different case from setting a text of the
// wrong length.
void SetDefaults(testing::TestWorld& world, std::optional<std::string> key,
                 std::optional<std::string> iv) {
  auto& settings = world->Service<engine::BuildSettings>();
  if (key) settings.Set("aesKey", *key);
  if (iv) settings.Set("aesIv", *iv);
}

class AesTest : public ::testing::Test {
 protected:
  AesTest() { SetDefaults(world, kTestKey, kTestIv); }

  // AES takes its defaults from the current World, so this member must exist before a test body
  // calls AES without a key or vector.
  testing::TestWorld world;
};

TEST_F(AesTest, MatchesTheOpensslCommandLine) {
  EXPECT_EQ(AES::Encrypt(kKnownPlain), kKnownCipher);
  // The decoder returns an optional. An empty one never equals a vector, so a constant that does
  // not decode fails here.
  EXPECT_EQ(AES::EncryptToBytes(testing::Bytes(kKnownPlain)), Base64Decode(kKnownCipher));
  EXPECT_EQ(AES::Decrypt(kKnownCipher), kKnownPlain);
  EXPECT_EQ(AES::Decrypt(*Base64Decode(kKnownCipher)), kKnownPlain);
}

// PKCS#7 adds at least one byte, so no text at all still becomes 16 bytes of padding. In Base64,
// 16 bytes are five groups of three and one byte left over, giving 24 characters that end in two
// equals signs.
TEST_F(AesTest, TheEmptyTextIsOnePaddedBlock) {
  std::string cipher = AES::Encrypt("");
  EXPECT_EQ(cipher.size(), 24u);
  EXPECT_THAT(cipher, ::testing::EndsWith("=="));
  EXPECT_EQ(AES::EncryptToBytes("").size(), 16u);
  EXPECT_EQ(AES::Decrypt(cipher), "");
}

TEST_F(AesTest, TextsSurviveARoundTripInWholePaddedBlocks) {
  // The lengths lie on both sides of a block boundary. The others add multi-byte UTF-8 and a NUL
  // inside the text, which only the s suffix keeps from ending the literal.
  const std::string texts[] = {
      "a",     std::string(15, 'x'), std::string(16, 'x'), std::string(17, 'x'), "Grüße, 世界 🎲",
      "a\0b"s,
  };
  for (const std::string& text : texts) {
    std::vector<std::uint8_t> cipher = AES::EncryptToBytes(text);
    // A full block gains a whole block of padding: 15 bytes give 16, but 16 and 17 both give 32.
    // The size counts bytes, not characters, which matters for the UTF-8 text.
    EXPECT_EQ(cipher.size(), (text.size() / 16 + 1) * 16) << text;
    EXPECT_EQ(AES::Decrypt(cipher), text) << text;
    EXPECT_EQ(AES::Decrypt(AES::Encrypt(text)), text) << text;
  }
}

TEST_F(AesTest, SpacesInTheCipherTextReadAsPlusSigns) {
  std::string spaced = kKnownCipher;
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  // Guards the test itself: if the known cipher text held no plus sign, the replacement would
  // change nothing and the check below would prove nothing.
  ASSERT_NE(spaced, kKnownCipher);
  EXPECT_EQ(AES::Decrypt(spaced), kKnownPlain);
}

TEST_F(AesTest, TextDecryptionDropsTrailingNulsOnly) {
  // Six characters, with one NUL inside and three at the end. The Base64 overload must drop just
  // the last three, while the byte overload must return all six.
  const std::string padded = "a\0b\0\0\0"s;
  EXPECT_EQ(AES::Decrypt(AES::Encrypt(padded)), "a\0b"s);
  EXPECT_EQ(AES::Decrypt(AES::EncryptToBytes(padded)), padded);
  EXPECT_EQ(AES::Decrypt(AES::Encrypt("\0\0"s)), "");
}

TEST_F(AesTest, ExplicitPasswordAndVectorOverrideTheDefaults) {
  EXPECT_EQ(AES::Encrypt(kKnownPlain, kOverrideKey, "", kOverrideIv), kOverrideCipher);
  // Key and vector fall back separately: this call takes its key from the argument and its vector
  // from the build settings.
  EXPECT_EQ(AES::Encrypt(kKnownPlain, kOverrideKey), kOverrideKeyDefaultIvCipher);
  EXPECT_EQ(AES::Encrypt(kKnownPlain, kOverrideKey192, "", kOverrideIv), kOverride192Cipher);
  EXPECT_EQ(AES::Decrypt(kOverrideCipher, kOverrideKey, "", kOverrideIv), kKnownPlain);
  // The same result as without a salt shows that the salt has no effect, and that an empty
  // password selects the default key.
  EXPECT_EQ(AES::Encrypt(kKnownPlain, "", "some salt"), kKnownCipher);
}

TEST_F(AesTest, WrongInputsThrowInvalidArgument) {
  // 16 bytes of text make two blocks, the second holding nothing but padding. CBC decrypts the
  // first block without needing the second, so it can be cut off and used alone.
  std::vector<std::uint8_t> twoBlocks = AES::EncryptToBytes("0123456789abcdef");
  // The first block alone decrypts to "0123456789abcdef", whose last byte is no padding.
  std::vector<std::uint8_t> badPadding(twoBlocks.begin(), twoBlocks.begin() + 16);
  // The last byte announces two padding bytes, but the one before it is 3 instead of 2. A check of
  // the last byte alone would accept this text, so the case requires every padding byte to be
  // compared.
  std::vector<std::uint8_t> inconsistentPadding = AES::EncryptToBytes("0123456789abc\x03\x03\x02");
  // Drops the block of real padding, so that the crafted bytes end the message.
  inconsistentPadding.resize(16);
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"not Base64", [] { AES::Decrypt("not base64!"); }, "Base64"},
      {"Base64 of 3 bytes", [] { AES::Decrypt("AAAA"); }, "multiple of 16 bytes, not 3"},
      {"17 bytes", [] { AES::Decrypt(std::vector<std::uint8_t>(17)); }, "not 17"},
      {"no bytes", [] { AES::Decrypt(std::vector<std::uint8_t>()); }, "not 0"},
      {"bad padding", [&] { AES::Decrypt(badPadding); }, "bad padding"},
      {"inconsistent padding", [&] { AES::Decrypt(inconsistentPadding); }, "bad padding"},
      {"other key", [] { AES::Decrypt(kKnownCipher, "Another-Key-That-Has-32-Bytes-Ok"); },
       "bad padding"},
      {"15-byte key", [] { AES::Encrypt("x", std::string(15, 'k')); }, "not 15"},
      {"33-byte key", [] { AES::Encrypt("x", std::string(33, 'k')); }, "not 33"},
      {"17-byte key", [] { AES::Decrypt(kKnownCipher, std::string(17, 'k')); }, "not 17"},
      {"short vector", [] { AES::Encrypt("x", "", "", "short"); }, "vector must be 16 bytes"},
  };
  for (const Case& c : cases) {
    // Only std::invalid_argument is caught; an exception of another type leaves the test body and
    // fails the test.
    try {
      c.call();
      ADD_FAILURE() << c.name << " did not throw";
    } catch (const std::invalid_argument& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.name;
    }
  }
}

TEST(AesDefaults, AnUnusableDefaultThrowsWithoutItsValue) {
  const std::string keyNeeded =
      "AES default unusable: Build setting \"aesKey\" must be a text of 32 characters";
  const std::string ivNeeded =
      "AES default unusable: Build setting \"aesIv\" must be a text of 16 characters";
  struct Case {
    std::optional<std::string> key, iv;
    std::string message;
  } cases[] = {
      {std::nullopt, kTestIv, keyNeeded},
      {std::string(kTestKey).substr(1), kTestIv, keyNeeded},
      {kTestKey, std::nullopt, ivNeeded},
      {kTestKey, std::string(kTestIv).substr(1), ivNeeded},
  };
  // A new world for each case keeps a setting made in one from filling the gap that the next one
  // needs.
  for (const Case& c : cases) {
    testing::TestWorld world;
    SetDefaults(world, c.key, c.iv);
    try {
      AES::Encrypt(kKnownPlain);
      ADD_FAILURE() << c.message << ": did not throw";
    } catch (const std::runtime_error& error) {
      // The whole message is compared, so any addition to it, such as the value of the setting,
      // would fail. std::invalid_argument does not derive from std::runtime_error and would not be
      // caught here.
      EXPECT_EQ(error.what(), c.message);
    }
    // Runs with the unusable default still in place, which shows that defaults are looked up only
    // when an argument is empty.
    EXPECT_EQ(AES::Decrypt(kOverrideCipher, kOverrideKey, "", kOverrideIv), kKnownPlain)
        << "explicit arguments need no defaults";
  }
}

TEST(AesDefaults, CheckBuildSettingsNamesEachUnusableSettingOnly) {
  // One character short, at 31, while the vector below is one too long, at 17: the length must
  // match exactly in both directions.
  const std::string shortKey = std::string(kTestKey).substr(1);
  const std::string longIv = std::string(kTestIv) + "7";
  struct Case {
    std::optional<std::string> key, iv;
    std::vector<std::string> errors;
  } cases[] = {
      {kTestKey, kTestIv, {}},
      {std::nullopt, kTestIv, {"Build setting \"aesKey\" must be a text of 32 characters"}},
      {shortKey, kTestIv, {"Build setting \"aesKey\" must be a text of 32 characters"}},
      {kTestKey, std::nullopt, {"Build setting \"aesIv\" must be a text of 16 characters"}},
      {shortKey,
       longIv,
       {"Build setting \"aesKey\" must be a text of 32 characters",
        "Build setting \"aesIv\" must be a text of 16 characters"}},
  };
  for (const Case& c : cases) {
    testing::TestWorld world;
    SetDefaults(world, c.key, c.iv);
    EXPECT_EQ(AES::CheckBuildSettings(), c.errors.empty());
    // The order counts as well: with both settings unusable, the key's line comes before the
    // vector's.
    EXPECT_EQ(world.Messages(LogType::Error), c.errors);
    EXPECT_EQ(world.Logs().size(), c.errors.size()) << "nothing else is logged";
  }
}

}  // namespace
