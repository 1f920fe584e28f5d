#include "engine/math/vector.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/test_util.h"

namespace engine {
namespace {

struct CrossCase {
  Vector3 a;
  Vector3 b;
  Vector3 expected;
};

TEST(Vector3Test, CrossIsLeftHanded) {
  const CrossCase cases[] = {
      {Vector3::right, Vector3::up, Vector3::forward},
      {Vector3::up, Vector3::forward, Vector3::right},
      {Vector3::forward, Vector3::right, Vector3::up},
      {Vector3::up, Vector3::right, Vector3::back},
  };
  for (const CrossCase& c : cases) {
    EXPECT_EQ(Vector3::Cross(c.a, c.b), c.expected) << ::testing::PrintToString(c.a);
  }
}

TEST(Vector3Test, NamedDirectionsMatchAxes) {
  EXPECT_EQ(Vector3::right, Vector3(1, 0, 0));
  EXPECT_EQ(Vector3::up, Vector3(0, 1, 0));
  EXPECT_EQ(Vector3::forward, Vector3(0, 0, 1));
  EXPECT_EQ(Vector3::left, -Vector3::right);
  EXPECT_EQ(Vector3::down, -Vector3::up);
  EXPECT_EQ(Vector3::back, -Vector3::forward);
  EXPECT_EQ(Vector3::one, Vector3(1, 1, 1));
  EXPECT_EQ(Vector3(), Vector3::zero);
}

TEST(VectorTest, NormalizedOfTinyVectorIsZeroNotNaN) {
  EXPECT_EQ(Vector2(1e-6f, 0).Normalized(), Vector2::zero);
  EXPECT_EQ(Vector3(1e-6f, -1e-6f, 0).Normalized(), Vector3::zero);
  EXPECT_EQ(Vector4(0, 0, 0, 1e-6f).Normalized(), Vector4::zero);
  EXPECT_EQ(Vector3::zero.Normalized(), Vector3::zero);
  // Just above the threshold the direction is still kept.
  EXPECT_TRUE(Near(Vector3(0, 0, 2e-5f).Normalized(), Vector3::forward));
}

TEST(VectorTest, NormalizeScalesToUnitLength) {
  Vector3 v(3, 0, 4);
  v.Normalize();
  EXPECT_TRUE(Near(v, Vector3(0.6f, 0, 0.8f)));
  EXPECT_FLOAT_EQ(Vector2(3, 4).Normalized().Magnitude(), 1.0f);
  EXPECT_FLOAT_EQ(Vector4(1, 1, 1, 1).Normalized().x, 0.5f);
}

TEST(VectorTest, MagnitudeDotAndDistance) {
  EXPECT_FLOAT_EQ(Vector3(2, 3, 6).Magnitude(), 7.0f);
  EXPECT_FLOAT_EQ(Vector3(2, 3, 6).SqrMagnitude(), 49.0f);
  EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_FLOAT_EQ(Vector2::Distance({1, 1}, {4, 5}), 5.0f);
  EXPECT_FLOAT_EQ(Vector4::Distance({1, 1, 1, 1}, {2, 2, 2, 2}), 2.0f);
}

TEST(VectorTest, ArithmeticIsComponentWise) {
  const Vector3 a(1, 2, 3);
  const Vector3 b(4, -5, 6);
  EXPECT_EQ(a + b, Vector3(5, -3, 9));
  EXPECT_EQ(a - b, Vector3(-3, 7, -3));
  EXPECT_EQ(-a, Vector3(-1, -2, -3));
  EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
  EXPECT_EQ(2.0f * a, a * 2.0f);
  EXPECT_EQ(b / 2.0f, Vector3(2, -2.5f, 3));
  EXPECT_EQ(Vector3::Scale(a, b), Vector3(4, -10, 18));
  EXPECT_NE(a, b);
}

struct AngleCase {
  Vector3 from;
  Vector3 to;
  float degrees;
};

TEST(VectorTest, AngleIsUnsignedAndAccurateAtExtremes) {
  const AngleCase cases[] = {
      {Vector3::right, Vector3::up, 90.0f},
      {Vector3::right, Vector3(-1, -1, 0), 135.0f},
      {Vector3(2, 0, 0), Vector3::left, 180.0f},
      {Vector3(1, 1, 1), Vector3(3, 3, 3), 0.0f},
      // acos of a dot product would round this to 0.
      {Vector3::right, Vector3(1, 1e-4f, 0), 1e-4f * 57.2957795f},
      {Vector3::zero, Vector3::up, 0.0f},
  };
  for (const AngleCase& c : cases) {
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-4f * (1.0f + c.degrees))
        << ::testing::PrintToString(c.to);
  }
  EXPECT_FLOAT_EQ(Vector2::Angle(Vector2::up, Vector2::left), 90.0f);
  EXPECT_FLOAT_EQ(Vector4::Angle({1, 0, 0, 0}, {0, 0, 0, 1}), 90.0f);
}

TEST(VectorTest, SignedAngleFollowsRotationAboutAxis) {
  // A positive turn about up takes forward toward right.
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::down), -90.0f);
  EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward, Vector3::left, Vector3::up), -90.0f);
}

TEST(VectorTest, LerpClampsAndLerpUnclampedExtrapolates) {
  const Vector3 a(1, 2, 3);
  const Vector3 b(3, 2, -1);
  EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(2, 2, 1));
  EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
  EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
  EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(5, 2, -5));
  EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 0.5f), Vector2(1, 2));
}

TEST(VectorTest, MoveTowardsStepsWithoutOvershoot) {
  EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero, {0, 3, 4}, 1.0f), Vector3(0, 0.6f, 0.8f)));
  EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, {0, 3, 4}, 6.0f), Vector3(0, 3, 4));
  EXPECT_EQ(Vector3::MoveTowards(Vector3::one, Vector3::one, 1.0f), Vector3::one);
  EXPECT_EQ(Vector2::MoveTowards({0, 0}, {10, 0}, 2.5f), Vector2(2.5f, 0));
}

TEST(VectorTest, ClampMagnitudeKeepsDirection) {
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 6, 8}, 5.0f), Vector3(0, 3, 4)));
  EXPECT_EQ(Vector3::ClampMagnitude({0, 0.3f, 0.4f}, 5.0f), Vector3(0, 0.3f, 0.4f));
  EXPECT_TRUE(Near(Vector2::ClampMagnitude({10, 0}, 2.0f), Vector2(2, 0)));
}

TEST(VectorTest, ProjectionsSplitAVector) {
  const Vector3 v(1, 2, 3);
  const Vector3 normal(0, 5, 0);
  EXPECT_TRUE(Near(Vector3::Project(v, normal), Vector3(0, 2, 0)));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, normal), Vector3(1, 0, 3)));
  EXPECT_EQ(Vector3::Project(v, Vector3::zero), Vector3::zero);
  EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::zero), v);
  EXPECT_TRUE(Near(Vector2::Project({3, 4}, {2, 0}), Vector2(3, 0)));
}

TEST(VectorTest, MinAndMaxAreComponentWise) {
  EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, 4, -1}), Vector3(1, 4, -2));
  EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, 4, -1}), Vector3(3, 5, -1));
  EXPECT_EQ(Vector4::Min({1, 2, 3, 4}, {4, 3, 2, 1}), Vector4(1, 2, 2, 1));
}

TEST(VectorTest, ApproximatelyUsesDistance) {
  EXPECT_TRUE(Vector3::Approximately({1, 1, 1}, {1, 1, 1 + 5e-6f}));
  EXPECT_FALSE(Vector3::Approximately({1, 1, 1}, {1, 1, 1 + 5e-5f}));
  EXPECT_TRUE(Vector3::Approximately({1, 1, 1}, {1, 1, 1.05f}, 0.1f));
}

TEST(VectorTest, ConversionsPadWithZeroAndTruncate) {
  EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
  EXPECT_EQ(Vector2(Vector3(1, 2, 3)), Vector2(1, 2));
  EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 0));
  EXPECT_EQ(Vector3(Vector4(1, 2, 3, 4)), Vector3(1, 2, 3));
  EXPECT_EQ(Vector3(Vector3(1, 2, 3).ToGlm()), Vector3(1, 2, 3));
  EXPECT_EQ(Vector4(Vector4(1, 2, 3, 4).ToGlm()), Vector4(1, 2, 3, 4));
  EXPECT_EQ(Vector2(Vector2(1, 2).ToGlm()), Vector2(1, 2));
}

TEST(VectorTest, IndexerReadsAndWritesComponents) {
  Vector3 v(1, 2, 3);
  v[1] = 7;
  EXPECT_EQ(v, Vector3(1, 7, 3));
  EXPECT_EQ(v[2], 3.0f);
  const Vector4 w(1, 2, 3, 4);
  EXPECT_EQ(w[3], 4.0f);
  EXPECT_EQ(Vector2(5, 6)[0], 5.0f);
  EXPECT_DEBUG_DEATH(v[3], "");
}

}  // namespace
}  // namespace engine
