#include "engine/math/mathf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

struct WrapCase {
  float t;
  float length;
  float expected;
};

TEST(MathfTest, RepeatWrapsIntoHalfOpenRange) {
  const WrapCase cases[] = {
      {370.0f, 360.0f, 10.0f}, {-10.0f, 360.0f, 350.0f}, {720.0f, 360.0f, 0.0f},
      {0.25f, 1.0f, 0.25f},    {-0.0f, 360.0f, 0.0f},
  };
  for (const WrapCase& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.expected) << c.t;
  }
  // A tiny negative input rounds to exactly length in float; it must still wrap below length.
  const float wrapped = Mathf::Repeat(-1e-6f, 360.0f);
  EXPECT_GE(wrapped, 0.0f);
  EXPECT_LT(wrapped, 360.0f);
  EXPECT_FALSE(std::signbit(Mathf::Repeat(-0.0f, 360.0f)));
}

TEST(MathfTest, PingPongBouncesBetweenZeroAndLength) {
  const WrapCase cases[] = {
      {0.5f, 1.0f, 0.5f}, {1.5f, 1.0f, 0.5f},  {2.25f, 1.0f, 0.25f},
      {3.0f, 1.0f, 1.0f}, {-0.5f, 1.0f, 0.5f},
  };
  for (const WrapCase& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, c.length), c.expected) << c.t;
  }
}

struct DeltaCase {
  float current;
  float target;
  float expected;
};

TEST(MathfTest, DeltaAngleIsShortestSignedDifference) {
  const DeltaCase cases[] = {
      {10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f},  {0.0f, 180.0f, 180.0f},
      {0.0f, -180.0f, 180.0f}, {0.0f, 190.0f, -170.0f}, {-720.0f, 725.0f, 5.0f},
  };
  for (const DeltaCase& c : cases) {
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.expected)
        << c.current << " -> " << c.target;
  }
}

TEST(MathfTest, LerpAngleTakesTheShortWayAndClamps) {
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.25f), 355.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(0.0f, 90.0f, 2.0f), 90.0f);
}

TEST(MathfTest, LerpAndInverseLerpClamp) {
  EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 3.0f), 4.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 2.5f), 0.25f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(4.0f, 2.0f, 2.5f), 0.75f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
  EXPECT_EQ(Mathf::InverseLerp(3.0f, 3.0f, 3.0f), 0.0f);
}

TEST(MathfTest, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
}

TEST(MathfTest, ApproximatelyScalesWithMagnitude) {
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + Mathf::Epsilon));
  EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-7f));
  EXPECT_TRUE(Mathf::Approximately(1e6f, std::nextafter(1e6f, 2e6f)));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-5f));
  EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 1.0f));
}

TEST(MathfTest, AngleConversionsInvertEachOther) {
  EXPECT_FLOAT_EQ(180.0f * Mathf::Deg2Rad, 3.14159265f);
  EXPECT_FLOAT_EQ(Mathf::Rad2Deg * Mathf::Deg2Rad, 1.0f);
}

class SmoothDampTest : public ::testing::Test {
 protected:
  static constexpr float kDeltaTime = 1.0f / 60.0f;

  // Steps a spring from 0 toward target for the given number of frames, recording the worst
  // overshoot and the fastest speed seen.
  void Run(float target, float smoothTime, float maxSpeed, int frames) {
    for (int i = 0; i < frames; ++i) {
      value = Mathf::SmoothDamp(value, target, velocity, smoothTime, kDeltaTime, maxSpeed);
      overshoot = std::max(overshoot, value - target);
      fastest = std::max(fastest, std::abs(velocity));
    }
  }

  float value = 0.0f;
  float velocity = 0.0f;
  float overshoot = 0.0f;
  float fastest = 0.0f;
};

TEST_F(SmoothDampTest, SettlesOnTargetWithoutOvershoot) {
  Run(10.0f, 0.3f, std::numeric_limits<float>::infinity(), 300);
  EXPECT_NEAR(value, 10.0f, 1e-3f);
  EXPECT_LE(overshoot, 0.0f);
  EXPECT_NEAR(velocity, 0.0f, 1e-2f);
}

TEST_F(SmoothDampTest, FastApproachStopsAtTarget) {
  velocity = 50.0f;
  Run(1.0f, 0.3f, std::numeric_limits<float>::infinity(), 120);
  EXPECT_LE(overshoot, 0.0f);
  EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST_F(SmoothDampTest, MaxSpeedCapsVelocity) {
  Run(1000.0f, 0.3f, 2.0f, 600);
  EXPECT_LE(fastest, 2.0f * 1.001f);
  EXPECT_GT(fastest, 2.0f * 0.9f);
}

TEST_F(SmoothDampTest, ZeroDeltaTimeHoldsState) {
  velocity = 3.0f;
  EXPECT_FLOAT_EQ(Mathf::SmoothDamp(1.0f, 5.0f, velocity, 0.3f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(velocity, 3.0f);
}

}  // namespace
}  // namespace engine
