/*
 * Checks the Base64 functions with known pairs in both directions, round trips over all byte
 * values, and malformed texts that decoding must refuse.
 */
#include "shell/foundation/base64.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/files.h"

namespace {

using Common::Utils::Base64Decode;
using Common::Utils::Base64Encode;
using namespace std::string_literals;

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    // The zero bytes in the table carry the s suffix, because a plain literal would end at its
    // first NUL.
    std::string bytes, base64;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
      {"\0\0\0"s, "AAAA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Base64Encode(testing::Bytes(c.bytes)), c.base64) << c.base64;
    EXPECT_EQ(Base64Decode(c.base64), testing::Bytes(c.bytes)) << c.base64;
  }
}

TEST(Base64, EveryByteValueSurvivesARoundTrip) {
  std::vector<std::uint8_t> bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  // The sizes leave remainders 2, 0 and 1 when divided by 3, so the round trip covers one, no and
  // two padding characters.
  for (std::size_t size : {std::size_t{254}, std::size_t{255}, std::size_t{256}}) {
    std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + size);
    EXPECT_EQ(Base64Decode(Base64Encode(prefix)), prefix) << size;
  }
}

TEST(Base64, DecodingRejectsAnythingButTheStrictForm) {
  struct Case {
    // why is printed when a case fails. Apart from the first three, the texts have a length
    // divisible by 4, so they get past the length check and test the padding and alphabet rules.
    std::string text, why;
  } cases[] = {
      {"Zg", "length not a multiple of 4"},
      {"Zm9vY", "length not a multiple of 4"},
      {"Zg=", "padding that does not complete the group"},
      {"Zm\nv", "line break"},
      {"Zm9v\r\nZg", "line break"},
      {"Zm9 ", "space"},
      {"Zm-v", "URL-safe alphabet"},
      {"Zm_v", "URL-safe alphabet"},
      {"Zm9\0"s, "embedded NUL"},
      {"Zm9\xC3", "not ASCII"},
      {"Z===", "three padding characters"},
      {"====", "only padding"},
      {"Zg==Zm9v", "padding before the last group"},
      {"Zm9vYg==Zg==", "padding before the last group"},
      {"Z=g=", "padding inside the group"},
  };
  for (const Case& c : cases) EXPECT_EQ(Base64Decode(c.text), std::nullopt) << c.why;
}

}  // namespace
