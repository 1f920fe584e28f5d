#include "engine/lua/binding/class_binder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine/lua/binding/binder.h"
#include "testing/lua_test_state.h"

namespace engine::lua {
namespace {

using ::testing::HasSubstr;

enum class Mode { Slow = 1, Fast = 2 };

// A shell-owned manager: Lua borrows it.
class Counter {
 public:
  static Counter& Instance() {
    static Counter instance;
    return instance;
  }
  int value = 0;
  static inline int limit = 10;
  Mode mode = Mode::Slow;

  void Add(int amount) {
    if (value + amount > limit) throw std::runtime_error("over the limit");
    value += amount;
  }
};

class Shape {
 public:
  virtual ~Shape() = default;
  virtual int Sides() const = 0;
  std::string Describe() const { return "shape with " + std::to_string(Sides()) + " sides"; }
};

class Square : public Shape {
 public:
  int Sides() const override { return 4; }
  int side = 2;
};

struct Point {
  int x = 0;
  int y = 0;
};

class ClassBinderTest : public ::testing::LuaTest {
 protected:
  ClassBinderTest() {
    Counter::Instance() = Counter();
    Binder(L)
        .Enum<Mode>("Test.Mode", {{"Slow", Mode::Slow}, {"Fast", Mode::Fast}})
        .Class<Counter>("Common.Utils.Counter")
        .StaticProperty("Instance", &Counter::Instance)
        .StaticProperty(
            "Limit", [] { return Counter::limit; }, [](int limit) { Counter::limit = limit; })
        .StaticProperty("Version", [] { return 3; })
        .StaticMethod("Twice", [](int x) { return 2 * x; })
        .Method("Add", &Counter::Add)
        .Property("Value", &Counter::value)
        .Property("Mode", &Counter::mode)
        .Property("Double", [](const Counter& c) { return 2 * c.value; });
    Binder(L)
        .Class<Shape>("Test.Shape")
        .Method("Describe", &Shape::Describe)
        .Property("Sides", &Shape::Sides);
    Binder(L).Class<Square, Shape>("Test.Square").Property("Side", &Square::side);
    Binder(L)
        .ValueClass<Point>("Test.Point")
        .Constructor<>()
        .Constructor<int, int>()
        .Property("x", &Point::x)
        .Property("y", &Point::y)
        .Metamethod("__add", [](Point a, Point b) { return Point(a.x + b.x, a.y + b.y); })
        .Metamethod("__eq", [](Point a, Point b) { return a.x == b.x && a.y == b.y; })
        .Metamethod("__tostring", [](Point p) {
          return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        });
  }
  ~ClassBinderTest() override { Counter::limit = 10; }
};

TEST_F(ClassBinderTest, NamespacesHoldClassesAndStatics) {
  EXPECT_EQ(Eval<int>("Shell.Common.Utils.Counter.Twice(21)"), 42);
  EXPECT_EQ(Eval<int>("Shell.Common.Utils.Counter.Version"), 3);
  EXPECT_EQ(Run("Shell.Common.Utils.Counter.Limit = 99"), "");
  EXPECT_EQ(Counter::limit, 99);
  EXPECT_THAT(Run("Shell.Common.Utils.Counter.Version = 4"),
              HasSubstr("property 'Version' of Common.Utils.Counter is read-only"));
  // Scripts may add their own fields to a class table.
  EXPECT_EQ(Run("Shell.Common.Utils.Counter.Extra = 7"), "");
  EXPECT_EQ(Eval<int>("Shell.Common.Utils.Counter.Extra"), 7);
}

TEST_F(ClassBinderTest, BorrowedObjectsShowMethodsAndProperties) {
  EXPECT_EQ(Run("local c = Shell.Common.Utils.Counter.Instance\n"
                "c:Add(3) c:Add(4)\n"
                "assert(c.Value == 7 and c.Double == 14)\n"
                "c.Value = 1"),
            "");
  EXPECT_EQ(Counter::Instance().value, 1);
  EXPECT_TRUE(
      Eval<bool>("Shell.Common.Utils.Counter.Instance == "
                 "Shell.Common.Utils.Counter.Instance"));
}

TEST_F(ClassBinderTest, WritingWhatIsNotAWritablePropertyIsAnError) {
  EXPECT_THAT(Run("Shell.Common.Utils.Counter.Instance.Double = 1"),
              HasSubstr("property 'Double' of Common.Utils.Counter is read-only"));
  EXPECT_THAT(Run("Shell.Common.Utils.Counter.Instance.Nope = 1"),
              HasSubstr("Common.Utils.Counter has no property 'Nope'"));
}

TEST_F(ClassBinderTest, MethodCalledWithDotNamesTheMistake) {
  EXPECT_THAT(Run("Shell.Common.Utils.Counter.Instance.Add(3)"),
              HasSubstr("bad self calling 'Add' (Common.Utils.Counter expected, got number); "
                        "call methods with ':'"));
}

TEST_F(ClassBinderTest, CppExceptionBecomesLuaErrorWithItsMessage) {
  // Prefixed with the calling line, as every Lua error raised from C is.
  EXPECT_THAT(Run("Shell.Common.Utils.Counter.Instance:Add(11)"),
              ::testing::EndsWith(":1: over the limit"));
}

TEST_F(ClassBinderTest, EnumsCrossAsIntegers) {
  EXPECT_EQ(Eval<int>("Shell.Test.Mode.Fast"), 2);
  EXPECT_EQ(Run("Shell.Common.Utils.Counter.Instance.Mode = Shell.Test.Mode.Fast"), "");
  EXPECT_EQ(Counter::Instance().mode, Mode::Fast);
  EXPECT_EQ(Eval<lua_Integer>("Shell.Common.Utils.Counter.Instance.Mode"), 2);
}

TEST_F(ClassBinderTest, DerivedFindsBaseMembersAndPushesAsMostDerived) {
  Square square;
  Shape& shape = square;
  Push(L, shape);  // pushed through a base reference
  lua_setglobal(L, "shape");
  EXPECT_EQ(Eval<std::string>("shape:Describe()"), "shape with 4 sides");
  EXPECT_EQ(Eval<int>("shape.Side"), 2);
  EXPECT_EQ(Eval<std::string>("getmetatable(shape).__name"), "Test.Square");
  Binder(L).Function("Test.SidesOf", [](const Shape& s) { return s.Sides(); });
  EXPECT_EQ(Eval<int>("Shell.Test.SidesOf(shape)"), 4);
}

TEST_F(ClassBinderTest, ValueTypesAreCopies) {
  Point stored{1, 2};
  Binder(L).Function("Test.Stored", [&] { return stored; });
  Binder(L).Function("Test.Store", [&](const Point& p) { stored = p; });
  EXPECT_EQ(Run("local p = Shell.Test.Stored() p.x = 9\n"
                "assert(Shell.Test.Stored().x == 1)\n"
                "Shell.Test.Store(Shell.Test.Point.New(5, 6))"),
            "");
  EXPECT_EQ(stored.x, 5);
  EXPECT_EQ(stored.y, 6);
}

TEST_F(ClassBinderTest, ValueMetamethods) {
  EXPECT_EQ(Eval<std::string>("tostring(Shell.Test.Point.New(1, 2) + Shell.Test.Point.New(3, 4))"),
            "(4, 6)");
  EXPECT_TRUE(Eval<bool>("Shell.Test.Point.New(1, 2) == Shell.Test.Point.New(1, 2)"));
  EXPECT_FALSE(Eval<bool>("Shell.Test.Point.New(1, 2) == Shell.Test.Point.New(2, 1)"));
  EXPECT_EQ(Eval<int>("Shell.Test.Point.New().x"), 0);
}

class OverloadTest : public ::testing::LuaTest {
 protected:
  OverloadTest() {
    Binder(L)
        .Function("Pick", [] { return std::string("none"); })
        .Function("Pick", [](int n) { return "int " + std::to_string(n); })
        .Function("Pick", [](const std::string& s) { return "string " + s; })
        .Function("Pick", [](int n, std::string_view s) {
          return "int,string " + std::to_string(n) + std::string(s);
        });
  }
};

TEST_F(OverloadTest, DispatchByCountAndType) {
  const std::pair<const char*, const char*> cases[] = {
      {"Shell.Pick()", "none"},
      {"Shell.Pick(7)", "int 7"},
      {"Shell.Pick(7.0)", "int 7"},
      {"Shell.Pick('a')", "string a"},
      {"Shell.Pick(1, 'b')", "int,string 1b"},
  };
  for (const auto& [call, expected] : cases) EXPECT_EQ(Eval<std::string>(call), expected) << call;
}

TEST_F(OverloadTest, NoMatchListsTheArgumentTypes) {
  EXPECT_THAT(Run("Shell.Pick('a', 'b')"),
              HasSubstr("no overload of 'Pick' takes (string, string)"));
  EXPECT_THAT(Run("Shell.Pick(1.5)"), HasSubstr("no overload of 'Pick' takes (number)"));
}

class ArgumentTest : public ::testing::LuaTest {};

TEST_F(ArgumentTest, NilInTheMiddleSurvivesAndTrailingOptionalsMayBeMissing) {
  std::string seen;
  Binder(L).Function("Take", [&](int a, std::optional<int> b, Counter* c, std::optional<int> d) {
    seen = std::to_string(a) + (b ? "b" : "-") + (c ? "c" : "-") + (d ? std::to_string(*d) : "-");
  });
  EXPECT_EQ(Run("Shell.Take(1, nil, nil, 4)"), "");
  EXPECT_EQ(seen, "1--4");
  EXPECT_EQ(Run("Shell.Take(2, 3)"), "");
  EXPECT_EQ(seen, "2b--");
  EXPECT_THAT(Run("Shell.Take()"), HasSubstr("bad argument #1"));
}

TEST_F(ArgumentTest, ATupleResultComesBackAsSeveralResults) {
  Binder(L).Function("Split", [](int n) {
    return std::tuple<bool, int, std::string>{n > 0, n * 2, "half"};
  });
  ASSERT_EQ(Run("ok, doubled, word, extra = Shell.Split(4)"), "");
  EXPECT_TRUE(Eval<bool>("ok and doubled == 8 and word == 'half' and extra == nil"));
  EXPECT_EQ(Eval<int>("select('#', Shell.Split(-1))"), 3);
}

}  // namespace
}  // namespace engine::lua
