#include "engine/math/quaternion.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/math/mathf.h"
#include "engine/math/test_util.h"

namespace engine {
namespace {

constexpr float kTolerance = 1e-5f;

Quaternion Negated(Quaternion q) { return {-q.x, -q.y, -q.z, -q.w}; }

struct RotationCase {
  Quaternion rotation;
  Vector3 input;
  Vector3 expected;
};

TEST(QuaternionTest, PositiveAnglesFollowLeftHandedConvention) {
  const RotationCase cases[] = {
      // Yaw turns forward toward right, pitch turns forward down, roll turns right up.
      {Quaternion::AngleAxis(90, Vector3::up), Vector3::forward, Vector3::right},
      {Quaternion::AngleAxis(90, Vector3::right), Vector3::forward, Vector3::down},
      {Quaternion::AngleAxis(90, Vector3::forward), Vector3::right, Vector3::up},
      {Quaternion::AngleAxis(-90, Vector3::up), Vector3::forward, Vector3::left},
      {Quaternion::AngleAxis(180, Vector3(0, 3, 0)), Vector3::right, Vector3::left},
  };
  for (const RotationCase& c : cases) {
    EXPECT_TRUE(Near(c.rotation * c.input, c.expected, kTolerance));
  }
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
  const RotationCase cases[] = {
      {Quaternion::Euler(0, 90, 0), Vector3::forward, Vector3::right},
      // X before Y: forward pitches down, and yaw leaves down alone.
      {Quaternion::Euler(90, 90, 0), Vector3::forward, Vector3::down},
      // Z before Y: right rolls up, and yaw leaves up alone.
      {Quaternion::Euler(0, 90, 90), Vector3::right, Vector3::up},
      // Z before X: right rolls up, then pitch tips up to forward.
      {Quaternion::Euler(90, 0, 90), Vector3::right, Vector3::forward},
  };
  for (const RotationCase& c : cases) {
    EXPECT_TRUE(Near(c.rotation * c.input, c.expected, kTolerance));
  }
  const Quaternion composed = Quaternion::AngleAxis(30, Vector3::up) *
                              Quaternion::AngleAxis(20, Vector3::right) *
                              Quaternion::AngleAxis(10, Vector3::forward);
  EXPECT_EQ(Quaternion::Euler(Vector3(20, 30, 10)), composed);
}

TEST(QuaternionTest, CompositionAppliesRightOperandFirst) {
  const Quaternion a = Quaternion::Euler(10, 70, -20);
  const Quaternion b = Quaternion::Euler(-40, 5, 60);
  const Vector3 v(0.3f, -1.2f, 2.0f);
  EXPECT_TRUE(Near((a * b) * v, a * (b * v), kTolerance));
  EXPECT_FALSE(Vector3::Approximately((b * a) * v, a * (b * v), 1e-2f));
}

class EulerRoundTripTest : public ::testing::TestWithParam<Vector3> {};

TEST_P(EulerRoundTripTest, EulerAnglesRecoversAnglesInRange) {
  const Vector3 angles = GetParam();
  const Vector3 recovered = Quaternion::Euler(angles).EulerAngles();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Mathf::DeltaAngle(recovered[i], angles[i]), 0.0f, 1e-2f) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTripTest,
                         ::testing::Values(Vector3(0, 0, 0), Vector3(10, 20, 30),
                                           Vector3(45, 135, 300), Vector3(300, 10, 170),
                                           Vector3(80, 359, 1), Vector3(275, 190, 95),
                                           Vector3(0, 180, 0), Vector3(89, 200, 45)));

TEST(QuaternionTest, EulerAnglesStayInRangeAndRebuildTheRotation) {
  const Vector3 inputs[] = {
      {100, 20, 30},
      {-30, -60, -90},
      {0, -1e-4f, 0},
      {0, 0, -1e-6f},
      {720, 365, -725},
      // Gimbal lock: Y and Z turn about the same axis, so only the rotation can be compared.
      {90, 30, 40},
      {270, 30, 40},
      {-90, 10, 0},
  };
  for (const Vector3& input : inputs) {
    const Quaternion q = Quaternion::Euler(input);
    const Vector3 angles = q.EulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(angles[i], 0.0f) << ::testing::PrintToString(input);
      EXPECT_LT(angles[i], 360.0f) << ::testing::PrintToString(input);
    }
    EXPECT_EQ(Quaternion::Euler(angles), q) << ::testing::PrintToString(input);
  }
}

TEST(QuaternionTest, AngleAxisRoundTripsThroughShortestForm) {
  const Vector3 axis = Vector3(1, 2, -2).Normalized();
  float angle = 0;
  Vector3 recovered;
  Quaternion::AngleAxis(70, axis).ToAngleAxis(angle, recovered);
  EXPECT_NEAR(angle, 70.0f, 1e-3f);
  EXPECT_TRUE(Near(recovered, axis, kTolerance));

  // 250 degrees one way is 110 degrees the other way.
  Quaternion::AngleAxis(250, axis).ToAngleAxis(angle, recovered);
  EXPECT_NEAR(angle, 110.0f, 1e-3f);
  EXPECT_TRUE(Near(recovered, -axis, kTolerance));

  Quaternion::identity.ToAngleAxis(angle, recovered);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(recovered, Vector3::right);
  EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity);
}

class LookRotationTest : public ::testing::TestWithParam<Vector3> {};

TEST_P(LookRotationTest, MapsForwardOntoDirectionAndKeepsRightLevel) {
  const Vector3 direction = GetParam();
  const Quaternion q = Quaternion::LookRotation(direction);
  EXPECT_TRUE(Near(q * Vector3::forward, direction.Normalized(), kTolerance));
  EXPECT_NEAR(Vector3::Dot(q * Vector3::right, Vector3::up), 0.0f, kTolerance);
  EXPECT_GT(Vector3::Dot(q * Vector3::up, Vector3::up), 0.0f);
  const glm::quat expected = glm::quatLookAtLH(direction.Normalized().ToGlm(), glm::vec3(0, 1, 0));
  EXPECT_EQ(q, Quaternion(expected));
}

INSTANTIATE_TEST_SUITE_P(Directions, LookRotationTest,
                         ::testing::Values(Vector3::forward, Vector3::right, Vector3::back,
                                           Vector3(1, 1, 1), Vector3(0.3f, -0.5f, 0.8f),
                                           Vector3(-4, 0.1f, -2)));

TEST(QuaternionTest, LookRotationDegenerateInputsStayFinite) {
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
  const Vector3 directions[] = {Vector3::up, Vector3::down, Vector3(0, 5, 0), Vector3(1e-7f, 1, 0)};
  for (const Vector3& direction : directions) {
    const Quaternion q = Quaternion::LookRotation(direction);
    EXPECT_TRUE(IsFinite(q)) << ::testing::PrintToString(direction);
    EXPECT_TRUE(Near(q * Vector3::forward, direction.Normalized(), kTolerance));
  }
  // Looking straight down behaves like pitching down: the top of the view faces forward.
  EXPECT_TRUE(
      Near(Quaternion::LookRotation(Vector3::down) * Vector3::up, Vector3::forward, kTolerance));
  const Quaternion noUp = Quaternion::LookRotation(Vector3::right, Vector3::zero);
  EXPECT_TRUE(IsFinite(noUp));
  EXPECT_TRUE(Near(noUp * Vector3::forward, Vector3::right, kTolerance));
}

TEST(QuaternionTest, LookRotationHonoursCustomUp) {
  const Quaternion q = Quaternion::LookRotation(Vector3::forward, Vector3::right);
  EXPECT_TRUE(Near(q * Vector3::up, Vector3::right, kTolerance));
  EXPECT_TRUE(Near(q * Vector3::forward, Vector3::forward, kTolerance));
}

struct FromToCase {
  Vector3 from;
  Vector3 to;
};

TEST(QuaternionTest, FromToRotationMapsFromOntoTo) {
  const FromToCase cases[] = {
      {Vector3::forward, Vector3::right},
      {Vector3(1, 2, 3), Vector3(-2, 0.5f, 1)},
      {Vector3::up, Vector3::up},
      {Vector3::forward, Vector3::back},
      {Vector3::up, Vector3::down},
      {Vector3::right, Vector3::left},
      {Vector3(1, 2, 3), Vector3(-2, -4, -6)},
  };
  for (const FromToCase& c : cases) {
    const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(Near(q * c.from.Normalized(), c.to.Normalized(), kTolerance))
        << ::testing::PrintToString(c.from) << " -> " << ::testing::PrintToString(c.to);
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, kTolerance);
  }
  // A half turn of forward is a yaw, so up is unchanged.
  EXPECT_TRUE(Near(Quaternion::FromToRotation(Vector3::forward, Vector3::back) * Vector3::up,
                   Vector3::up, kTolerance));
  EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

TEST(QuaternionTest, InverseUndoesRotation) {
  const Quaternion q = Quaternion::Euler(25, -130, 60);
  const Vector3 v(1, 2, 3);
  EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v, 1e-4f));
  EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity);
}

TEST(QuaternionTest, AngleMeasuresTheRotationBetween) {
  const Quaternion a = Quaternion::Euler(10, 20, 30);
  const Quaternion b = Quaternion::AngleAxis(40, Vector3(1, 1, 0)) * a;
  EXPECT_NEAR(Quaternion::Angle(a, b), 40.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, Negated(b)), 40.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, Quaternion::AngleAxis(0.01f, Vector3::up)),
              0.01f, 1e-4f);
  EXPECT_EQ(Quaternion::Angle(a, a), 0.0f);
}

TEST(QuaternionTest, EqualityIgnoresSignButNotSmallRotations) {
  const Quaternion q = Quaternion::Euler(30, 40, 50);
  EXPECT_EQ(q, Negated(q));
  EXPECT_NE(q, Quaternion::AngleAxis(1, Vector3::up) * q);
}

class InterpolationTest : public ::testing::Test {
 protected:
  const Quaternion from = Quaternion::Euler(0, 20, 0);
  const Quaternion to = Quaternion::Euler(0, 110, 0);
  const Quaternion halfway = Quaternion::Euler(0, 65, 0);
};

TEST_F(InterpolationTest, SlerpHitsEndpointsAndHalfway) {
  EXPECT_EQ(Quaternion::Slerp(from, to, 0), from);
  EXPECT_EQ(Quaternion::Slerp(from, to, 1), to);
  EXPECT_EQ(Quaternion::Slerp(from, to, 0.5f), halfway);
  EXPECT_EQ(Quaternion::Slerp(from, to, 2), to);
  EXPECT_EQ(Quaternion::Slerp(from, to, -1), from);
  // The same rotation with the opposite sign must not send slerp the long way round.
  EXPECT_EQ(Quaternion::Slerp(from, Negated(to), 0.5f), halfway);
}

TEST_F(InterpolationTest, LerpIsNormalisedAndShortest) {
  EXPECT_EQ(Quaternion::Lerp(from, to, 0), from);
  EXPECT_EQ(Quaternion::Lerp(from, to, 1), to);
  EXPECT_EQ(Quaternion::Lerp(from, Negated(to), 0.5f), halfway);
  EXPECT_EQ(Quaternion::Lerp(from, to, 3), to);
  const Quaternion mid = Quaternion::Lerp(from, to, 0.3f);
  EXPECT_NEAR(Quaternion::Dot(mid, mid), 1.0f, kTolerance);
}

TEST_F(InterpolationTest, RotateTowardsStepsByAtMostMaxDegrees) {
  EXPECT_EQ(Quaternion::RotateTowards(from, to, 10), Quaternion::Euler(0, 30, 0));
  EXPECT_EQ(Quaternion::RotateTowards(from, to, 500), to);
  EXPECT_EQ(Quaternion::RotateTowards(from, to, -10), Quaternion::Euler(0, 10, 0));
  // Turning away stops once the rotation faces directly away from the target.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::RotateTowards(from, to, -500), to), 180.0f, 1e-3f);
}

TEST(QuaternionTest, NormalizedOfZeroIsIdentity) {
  EXPECT_EQ(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::identity);
  const Quaternion n = Quaternion(0, 0, 0, 3).Normalized();
  EXPECT_FLOAT_EQ(n.w, 1.0f);
  EXPECT_EQ(Quaternion(), Quaternion::identity);
}

TEST(QuaternionTest, GlmConversionKeepsComponentOrder) {
  const Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
  const glm::quat g = q.ToGlm();
  EXPECT_EQ(g.x, 0.1f);
  EXPECT_EQ(g.w, 0.9f);
  const Quaternion back(g);
  EXPECT_EQ(back.y, 0.2f);
  EXPECT_EQ(back.z, 0.3f);
}

}  // namespace
}  // namespace engine
