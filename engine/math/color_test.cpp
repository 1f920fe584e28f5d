#include "engine/math/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/test_util.h"

namespace engine {
namespace {

bool ChannelsNear(Color a, Color b) {
  return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f &&
         std::abs(a.b - b.b) < 1e-6f && std::abs(a.a - b.a) < 1e-6f;
}

TEST(ColorTest, RgbConstructorIsOpaqueAndDefaultIsClear) {
  EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
  EXPECT_EQ(Color().a, 0.0f);
  EXPECT_EQ(Color::clear.a, 0.0f);
  EXPECT_EQ(Color::gray.r, Color::grey.r);
}

TEST(ColorTest, ArithmeticIsPerChannel) {
  const Color c(0.2f, 0.4f, 0.6f, 0.8f);
  EXPECT_TRUE(ChannelsNear(Color::white * c, c));
  EXPECT_TRUE(ChannelsNear(c * 0.5f, Color(0.1f, 0.2f, 0.3f, 0.4f)));
  EXPECT_TRUE(ChannelsNear(0.5f * c, c * 0.5f));
  EXPECT_TRUE(ChannelsNear(c + c, Color(0.4f, 0.8f, 1.2f, 1.6f)));
  EXPECT_TRUE(ChannelsNear(c - c, Color::clear));
  EXPECT_TRUE(ChannelsNear(Color::red * Color::green, Color(0, 0, 0, 1)));
}

TEST(ColorTest, LerpClampsT) {
  EXPECT_TRUE(
      ChannelsNear(Color::Lerp(Color::black, Color::white, 0.25f), Color(0.25f, 0.25f, 0.25f)));
  EXPECT_TRUE(ChannelsNear(Color::Lerp(Color::black, Color::white, 4.0f), Color::white));
  EXPECT_TRUE(ChannelsNear(Color::Lerp(Color::black, Color::clear, 0.5f), Color(0, 0, 0, 0.5f)));
}

struct ByteCase {
  float channel;
  int expected;
};

TEST(Color32Test, FromColorRoundsToNearestAndClamps) {
  const ByteCase cases[] = {
      {0.0f, 0},  {1.0f, 255}, {0.5f, 128},        {0.498f, 127},
      {-1.0f, 0}, {2.0f, 255}, {1.0f / 255.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const ByteCase& c : cases) {
    const Color32 bytes(Color(c.channel, c.channel, c.channel, c.channel));
    EXPECT_EQ(bytes.r, c.expected) << c.channel;
    EXPECT_EQ(bytes.a, c.expected) << c.channel;
  }
}

TEST(Color32Test, EveryByteSurvivesRoundTrip) {
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    const Color32 back(Color(Color32(v, v, v, v)));
    ASSERT_EQ(back.g, v);
    ASSERT_EQ(back.b, v);
  }
  EXPECT_EQ(Color(Color32(255, 0, 51, 255)).b, 0.2f);
}

TEST(ColorTest, GlmConversionKeepsChannelOrder) {
  const Color c(0.1f, 0.2f, 0.3f, 0.4f);
  const glm::vec4 v = c.ToGlm();
  EXPECT_EQ(v.r, 0.1f);
  EXPECT_EQ(v.a, 0.4f);
  EXPECT_TRUE(ChannelsNear(Color(v), c));
}

}  // namespace
}  // namespace engine
