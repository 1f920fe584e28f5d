#include <fmt/format.h>

#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace engine::lua {

namespace {

// What Vector2, Vector3 and Vector4 share.
template <class V>
void BindVectorCommon(ClassBinder<V>& bound) {
  bound.template Constructor<>()
      .Property("Magnitude", &V::Magnitude)
      .Property("SqrMagnitude", &V::SqrMagnitude)
      .Property("Normalized", &V::Normalized)
      .Method("Normalize", &V::Normalize)
      .StaticProperty("zero", [] { return V::zero; })
      .StaticProperty("one", [] { return V::one; })
      .StaticMethod("Dot", &V::Dot)
      .StaticMethod("Scale", &V::Scale)
      .StaticMethod("Distance", &V::Distance)
      .StaticMethod("Lerp", &V::Lerp)
      .StaticMethod("LerpUnclamped", &V::LerpUnclamped)
      .StaticMethod("MoveTowards", &V::MoveTowards)
      .StaticMethod("Angle", &V::Angle)
      .StaticMethod("ClampMagnitude", &V::ClampMagnitude)
      .StaticMethod("Project", &V::Project)
      .StaticMethod("Min", &V::Min)
      .StaticMethod("Max", &V::Max)
      .Metamethod("__add", [](V a, V b) { return a + b; })
      .Metamethod("__sub", [](V a, V b) { return a - b; })
      .Metamethod("__unm", [](V a) { return -a; })
      .Metamethod("__mul", [](V v, float s) { return v * s; })
      .Metamethod("__mul", [](float s, V v) { return v * s; })
      .Metamethod("__div", [](V v, float s) { return v / s; })
      .Metamethod("__eq", [](V a, V b) { return a == b; });
}

void BindVector2(Binder& binder) {
  auto bound = binder.ValueClass<Vector2>("Engine.Vector2");
  BindVectorCommon(bound);
  bound.Constructor<float, float>()
      .Property("x", &Vector2::x)
      .Property("y", &Vector2::y)
      .StaticProperty("up", [] { return Vector2::up; })
      .StaticProperty("down", [] { return Vector2::down; })
      .StaticProperty("left", [] { return Vector2::left; })
      .StaticProperty("right", [] { return Vector2::right; })
      .Metamethod("__tostring",
                  [](Vector2 v) { return fmt::format("({:.2f}, {:.2f})", v.x, v.y); });
}

void BindVector3(Binder& binder) {
  auto bound = binder.ValueClass<Vector3>("Engine.Vector3");
  BindVectorCommon(bound);
  bound.Constructor<float, float, float>()
      .Property("x", &Vector3::x)
      .Property("y", &Vector3::y)
      .Property("z", &Vector3::z)
      .StaticProperty("up", [] { return Vector3::up; })
      .StaticProperty("down", [] { return Vector3::down; })
      .StaticProperty("left", [] { return Vector3::left; })
      .StaticProperty("right", [] { return Vector3::right; })
      .StaticProperty("forward", [] { return Vector3::forward; })
      .StaticProperty("back", [] { return Vector3::back; })
      .StaticMethod("Cross", &Vector3::Cross)
      .StaticMethod("SignedAngle", &Vector3::SignedAngle)
      .StaticMethod("ProjectOnPlane", &Vector3::ProjectOnPlane)
      .Metamethod("__tostring",
                  [](Vector3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); });
}

void BindVector4(Binder& binder) {
  auto bound = binder.ValueClass<Vector4>("Engine.Vector4");
  BindVectorCommon(bound);
  bound.Constructor<float, float, float, float>()
      .Property("x", &Vector4::x)
      .Property("y", &Vector4::y)
      .Property("z", &Vector4::z)
      .Property("w", &Vector4::w)
      .Metamethod("__tostring", [](Vector4 v) {
        return fmt::format("({:.2f}, {:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z, v.w);
      });
}

void BindQuaternion(Binder& binder) {
  using Q = Quaternion;
  binder.ValueClass<Q>("Engine.Quaternion")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Property("x", &Q::x)
      .Property("y", &Q::y)
      .Property("z", &Q::z)
      .Property("w", &Q::w)
      .Property("EulerAngles", &Q::EulerAngles)
      .Property("Normalized", &Q::Normalized)
      .StaticProperty("identity", [] { return Q::identity; })
      .StaticMethod("Euler", [](float x, float y, float z) { return Q::Euler(x, y, z); })
      .StaticMethod("Euler", [](Vector3 degrees) { return Q::Euler(degrees); })
      .StaticMethod("AngleAxis", &Q::AngleAxis)
      .StaticMethod("LookRotation", [](Vector3 forward) { return Q::LookRotation(forward); })
      .StaticMethod("LookRotation", &Q::LookRotation)
      .StaticMethod("FromToRotation", &Q::FromToRotation)
      .StaticMethod("Inverse", &Q::Inverse)
      .StaticMethod("Dot", &Q::Dot)
      .StaticMethod("Angle", &Q::Angle)
      .StaticMethod("Slerp", &Q::Slerp)
      .StaticMethod("Lerp", &Q::Lerp)
      .StaticMethod("RotateTowards", &Q::RotateTowards)
      .Metamethod("__mul", [](Q a, Q b) { return a * b; })
      .Metamethod("__mul", [](Q q, Vector3 v) { return q * v; })
      .Metamethod("__eq", [](Q a, Q b) { return a == b; })
      .Metamethod("__tostring", [](Q q) {
        return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w);
      });
}

void BindRect(Binder& binder) {
  binder.ValueClass<Rect>("Engine.Rect")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Property("x", &Rect::x)
      .Property("y", &Rect::y)
      .Property("width", &Rect::width)
      .Property("height", &Rect::height)
      .Method("Contains", &Rect::Contains)
      .Method("Overlaps", &Rect::Overlaps);
}

void BindRay(Binder& binder) {
  binder.ValueClass<Ray>("Engine.Ray")
      .Constructor<Vector3, Vector3>()
      .Property("origin", &Ray::origin)
      .Property("direction", &Ray::direction)
      .Method("GetPoint", &Ray::GetPoint);
}

void BindColor(Binder& binder) {
  auto bound = binder.ValueClass<Color>("Engine.Color");
  bound.Constructor<>()
      .Constructor<float, float, float>()
      .Constructor<float, float, float, float>()
      .Property("r", &Color::r)
      .Property("g", &Color::g)
      .Property("b", &Color::b)
      .Property("a", &Color::a)
      .StaticMethod("Lerp", &Color::Lerp)
      .Metamethod("__add", [](Color x, Color y) { return x + y; })
      .Metamethod("__sub", [](Color x, Color y) { return x - y; })
      .Metamethod("__mul", [](Color x, Color y) { return x * y; })
      .Metamethod("__mul", [](Color c, float s) { return c * s; })
      .Metamethod("__mul", [](float s, Color c) { return c * s; })
      .Metamethod(
          "__eq",
          [](Color x, Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; })
      .Metamethod("__tostring", [](Color c) {
        return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", c.r, c.g, c.b, c.a);
      });
  const std::pair<const char*, Color> named[] = {
      {"white", Color::white}, {"black", Color::black},    {"red", Color::red},
      {"green", Color::green}, {"blue", Color::blue},      {"clear", Color::clear},
      {"gray", Color::gray},   {"grey", Color::grey},      {"yellow", Color::yellow},
      {"cyan", Color::cyan},   {"magenta", Color::magenta}};
  for (const auto& [name, color] : named) {
    bound.StaticProperty(name, [color = color] { return color; });
  }
}

}  // namespace

void BindMathTypes(lua_State* L) {
  Binder binder(L);
  BindVector2(binder);
  BindVector3(binder);
  BindVector4(binder);
  BindQuaternion(binder);
  BindColor(binder);
  BindRect(binder);
  BindRay(binder);
}

}  // namespace engine::lua
