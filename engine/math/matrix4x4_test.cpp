#include "engine/math/matrix4x4.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/test_util.h"

namespace engine {
namespace {

constexpr float kTolerance = 1e-4f;

class Matrix4x4Test : public ::testing::Test {
 protected:
  const Vector3 position{1, -2, 3};
  const Quaternion rotation = Quaternion::Euler(30, 60, -45);
  const Vector3 scale{2, 0.5f, 3};
  const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
  const Vector3 points[3] = {{1, 0, 0}, {0.5f, 2, -1}, {-3, 1, 4}};
};

TEST_F(Matrix4x4Test, TrsScalesThenRotatesThenTranslates) {
  for (const Vector3& p : points) {
    const Vector3 expected = position + rotation * Vector3::Scale(scale, p);
    EXPECT_TRUE(Near(trs.MultiplyPoint3x4(p), expected, kTolerance));
    EXPECT_TRUE(Near(trs.MultiplyPoint(p), expected, kTolerance));
    EXPECT_TRUE(Near(trs.MultiplyVector(p), rotation * Vector3::Scale(scale, p), kTolerance));
  }
}

TEST_F(Matrix4x4Test, InverseUndoesTransform) {
  const Matrix4x4 inverse = trs.inverse();
  for (const Vector3& p : points) {
    EXPECT_TRUE(Near(inverse.MultiplyPoint(trs.MultiplyPoint(p)), p, kTolerance));
  }
  const Matrix4x4 product = trs * inverse;
  EXPECT_TRUE(Near(product.MultiplyPoint(Vector3(7, 8, 9)), Vector3(7, 8, 9), kTolerance));
}

TEST_F(Matrix4x4Test, ProductAppliesRightOperandFirst) {
  const Matrix4x4 other =
      Matrix4x4::TRS(Vector3(0, 5, 0), Quaternion::Euler(0, 90, 0), Vector3::one);
  for (const Vector3& p : points) {
    EXPECT_TRUE(Near((other * trs).MultiplyPoint(p), other.MultiplyPoint(trs.MultiplyPoint(p)),
                     kTolerance));
  }
}

TEST(Matrix4x4LayoutTest, FieldsAreRowColumnOverGlmColumns) {
  const Matrix4x4 m(glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6)));
  EXPECT_EQ(m.m03, 4.0f);
  EXPECT_EQ(m.m13, 5.0f);
  EXPECT_EQ(m.m23, 6.0f);
  EXPECT_EQ(m.m30, 0.0f);
  EXPECT_EQ(m.ToGlm(), glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6)));
  EXPECT_EQ(Matrix4x4::identity.ToGlm(), glm::mat4(1.0f));
}

TEST(Matrix4x4LayoutTest, MultiplyPointDividesByWButPoint3x4DoesNot) {
  Matrix4x4 m = Matrix4x4::identity;
  m.m33 = 2.0f;
  m.m32 = 1.0f;
  EXPECT_EQ(m.MultiplyPoint(Vector3(2, 4, 6)), Vector3(0.25f, 0.5f, 0.75f));
  EXPECT_EQ(m.MultiplyPoint3x4(Vector3(2, 4, 6)), Vector3(2, 4, 6));
}

}  // namespace
}  // namespace engine
