/*
 * Checks making objects by name, reading properties by name and reporting the calling class, using
 * a handful of small unit classes. The fixture registers those classes for each test, and the
 * tests then ask for them with fitting and unfitting names, arguments and result types. Failures
 * are expected as empty values and not as exceptions. The class-name test at the end stands apart
 * from the fixture: it makes its own World and registers just the two classes whose names must be
 * told from namespaces.
 */
#include "shell/foundation/reflection_helper.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/test_world.h"

// Outside every namespace and class: no class to report.
static std::string ClassNameAtGlobalScope() {
  // The default source_location argument is evaluated where the call is written, so it describes
  // this function and not GetCurrentClassName.
  return Common::Utils::ReflectionHelper::GetCurrentClassName();
}

namespace Common::Utils {
namespace {

using Arguments = ReflectionHelper::Arguments;

struct Unit {
  virtual ~Unit() = default;
  virtual std::string Kind() const { return "unit"; }
};

// The virtual destructor makes this type polymorphic. Reading a Soldier's property through a Named
// reference depends on that, as does the dynamic_cast back to Soldier.
struct Named {
  virtual ~Named() = default;
  std::string name = "recruit";
};

// Named is its second base, so a Named view of a Soldier sits at another address than the
// Soldier: a pointer handed on unconverted reads the wrong object.
struct Soldier : Unit, Named {
  Soldier() = default;
  explicit Soldier(int startLevel) : level(startLevel) {}
  Soldier(int startLevel, std::string startName) : level(startLevel) { name = startName; }
  std::string Kind() const override { return "soldier"; }
  int level = 1;
};

// Its constructor matches an empty argument list and then throws, so creation fails after the
// lookup has succeeded.
struct Fragile : Unit {
  Fragile() { throw std::runtime_error("cannot be made"); }
};

// The constructor is private, so std::make_shared cannot call it. The registration is written
// inside the class, where the lambda may use new, and goes through the Constructor overload that
// takes a factory.
class Sealed : public Unit {
 public:
  static void Register() {
    ReflectionHelper::Register<Sealed>("Game.Units", "Sealed").Base<Unit>().Constructor<>([] {
      return std::shared_ptr<Sealed>(new Sealed());
    });
  }
  std::string Kind() const override { return "sealed"; }

 private:
  Sealed() = default;
};

// Derives from Unit but has no properties registered for its own type, so a read through a Unit
// reference finds nothing.
struct Unregistered : Unit {};

class ReflectionHelperTest : public ::testing::Test {
 protected:
  ReflectionHelperTest() {
    // Three constructors are told apart by their argument types alone. "level" is read through a
    // data pointer, "Kind" through a const member function and "Broken" through a callable that
    // throws.
    ReflectionHelper::Register<Soldier>("Game.Units", "Soldier")
        .Constructor<>()
        .Constructor<int>()
        .Constructor<int, std::string>()
        .Base<Unit>()
        .Base<Named>()
        .Property("level", &Soldier::level)
        .Property("Kind", &Soldier::Kind)
        .Property("Broken", [](const Soldier&) -> int { throw std::runtime_error("unreadable"); });
    ReflectionHelper::Register<Fragile>("Game.Units", "Fragile").Constructor<>().Base<Unit>();
    // The same C++ type under a second name and assembly. Constructors belong to the name, so a
    // Veteran has just the parameterless one, while properties belong to the type and are shared
    // with "Soldier".
    ReflectionHelper::Register<Soldier>("Game.Units", "Veteran", "Mods").Constructor<>();
    Sealed::Register();
  }

  // As a member it is constructed before the constructor body runs, so the World exists by the
  // time the classes are registered.
  testing::TestWorld world_;
};

TEST_F(ReflectionHelperTest, CreatesWithTheConstructorThatFitsTheArguments) {
  struct Case {
    Arguments args;
    int level;
    std::string name;
  };
  // The literal 7 is held as an int and so picks Constructor<int>, which leaves the name at its
  // default "recruit".
  const std::vector<Case> cases = {
      {{}, 1, "recruit"},
      {{7}, 7, "recruit"},
      {{7, std::string("Ada")}, 7, "Ada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::shared_ptr<Soldier> soldier =
        ReflectionHelper::CreateInstance<Soldier>("Game.Units", "Soldier", c.args);
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->level, c.level);
    EXPECT_EQ(soldier->name, c.name);
  }
}

TEST_F(ReflectionHelperTest, ReturnsTheObjectAsARegisteredBase) {
  std::shared_ptr<Named> named = ReflectionHelper::CreateInstance<Named>(
      "Game.Units", "Soldier", ReflectionHelper::kShellAssembly, {7, std::string("Ada")});
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->name, "Ada");
  // Casting back to the whole Soldier works only if the registered view adjusted the pointer to
  // the Named base.
  EXPECT_EQ(dynamic_cast<Soldier&>(*named).level, 7);

  std::shared_ptr<Unit> unit = ReflectionHelper::CreateInstance<Unit>("Game.Units", "Soldier");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->Kind(), "soldier");
}

TEST_F(ReflectionHelperTest, CreatesThroughAConstructorOnlyTheClassCanReach) {
  std::shared_ptr<Unit> sealed = ReflectionHelper::CreateInstance<Unit>("Game.Units", "Sealed");
  ASSERT_NE(sealed, nullptr);
  EXPECT_EQ(sealed->Kind(), "sealed");
}

TEST_F(ReflectionHelperTest, FindsAClassOnlyUnderItsAssembly) {
  // The assembly is part of the key: Veteran exists under "Mods" but not under the default
  // "Shell", and Soldier the other way round.
  EXPECT_NE(ReflectionHelper::CreateInstance<Soldier>("Game.Units", "Veteran", "Mods"), nullptr);
  EXPECT_EQ(ReflectionHelper::CreateInstance<Soldier>("Game.Units", "Veteran"), nullptr);
  EXPECT_EQ(ReflectionHelper::CreateInstance<Soldier>("Game.Units", "Soldier", "Mods"), nullptr);
}

TEST_F(ReflectionHelperTest, FailuresToCreateGiveAnEmptyPointer) {
  struct Case {
    const char* what;
    const char* nameSpace;
    const char* className;
    Arguments args;
  };
  // Argument types must match exactly, with no conversion: 7L is a long, "Ada" is held as a const
  // char pointer, and an empty std::any reports the type void.
  const std::vector<Case> cases = {
      {"unknown class", "Game.Units", "Knight", {}},
      {"unknown namespace", "Game", "Soldier", {}},
      {"argument of a near type", "Game.Units", "Soldier", {7L}},
      {"text not held as std::string", "Game.Units", "Soldier", {7, "Ada"}},
      {"arguments in the wrong order", "Game.Units", "Soldier", {std::string("Ada"), 7}},
      {"too many arguments", "Game.Units", "Soldier", {7, std::string("Ada"), 1}},
      {"empty argument", "Game.Units", "Soldier", {std::any()}},
      {"constructor throws", "Game.Units", "Fragile", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Soldier and Fragile are both registered as Unit, so the empty result comes from the case
    // itself and not from the requested type.
    EXPECT_EQ(ReflectionHelper::CreateInstance<Unit>(c.nameSpace, c.className, c.args), nullptr);
  }
}

TEST_F(ReflectionHelperTest, RefusesATypeTheClassIsNotRegisteredAs) {
  // Counts the factory's calls, to show that a type the class cannot be returned as is refused
  // before an object is made.
  int made = 0;
  ReflectionHelper::Register<Named>("Game.Units", "Counted").Constructor<>([&made] {
    ++made;
    return std::make_shared<Named>();
  });
  EXPECT_EQ(ReflectionHelper::CreateInstance<Soldier>("Game.Units", "Counted"), nullptr);
  EXPECT_EQ(made, 0);
}

TEST_F(ReflectionHelperTest, RegistrationsBelongToTheirWorld) {
  testing::TestWorld other;
  // Makes the other World current until the test ends. It is declared after that World and so is
  // destroyed before it.
  engine::World::Scope current(other.World());
  EXPECT_EQ(ReflectionHelper::CreateInstance<Soldier>("Game.Units", "Soldier"), nullptr);
}

TEST_F(ReflectionHelperTest, ReadsAPropertyOfTheObjectsDynamicType) {
  Soldier soldier(7, "Ada");
  const Unit& asUnit = soldier;
  const Named& asNamed = soldier;
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Soldier, int>(soldier, "level")), 7);
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Unit, std::string>(asUnit, "Kind")), "soldier");
  // The Named part lies at another address than the Soldier. The getter for "level" needs the
  // whole object's address, which GetObjectValue gets by a dynamic_cast to const void*.
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Named, int>(asNamed, "level")), 7);
}

TEST_F(ReflectionHelperTest, FailuresToReadGiveTheEmptyValue) {
  Soldier soldier(7, "Ada");
  Unregistered stranger;
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Soldier, int>(soldier, "rank")), 0);
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Soldier, int>(soldier, "Broken")), 0);
  // The property holds an int, and std::any_cast does not convert, so asking for a long fails even
  // where both types have the same size.
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Soldier, long>(soldier, "level")), 0);
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Soldier, std::string>(soldier, "level")), "");
  EXPECT_EQ((ReflectionHelper::GetObjectValue<Unit, std::string>(stranger, "Kind")), "");
}

// Calls GetCurrentClassName from the different kinds of function a class can hold. Parameters,
// templates and nested lambdas are there because they can add text around the scope in the
// compiler's function name.
class Loader {
 public:
  Loader() : fromConstructor(ReflectionHelper::GetCurrentClassName()) {}

  std::string FromMethod(int, const std::vector<std::string>&) const {
    return ReflectionHelper::GetCurrentClassName();
  }
  std::string FromLambda() {
    return [] { return [](int) { return ReflectionHelper::GetCurrentClassName(); }(1); }();
  }
  template <class U>
  std::string FromTemplate(U) {
    return [](auto) { return ReflectionHelper::GetCurrentClassName(); }(0);
  }
  std::string operator()() const { return ReflectionHelper::GetCurrentClassName(); }

  class Request {
   public:
    std::string FromMethod() { return ReflectionHelper::GetCurrentClassName(); }
  };

  std::string fromConstructor;
  std::function<std::string()> fromInitializer = [] {
    return ReflectionHelper::GetCurrentClassName();
  };
};

// The vector return type and the template arguments can bring extra scopes and angle brackets into
// the function name, which must not be taken for the class. The name goes out through a pointer
// because the return value is used up.
template <class T>
struct Box {
  std::vector<T> FromMethod(std::string* name) {
    *name = ReflectionHelper::GetCurrentClassName();
    return {};
  }
  struct Item {
    std::string FromMethod() { return ReflectionHelper::GetCurrentClassName(); }
  };
};

// Lies in the anonymous namespace inside Common::Utils, and must not report "Utils" from further
// out.
std::string ClassNameInAnonymousNamespace() { return ReflectionHelper::GetCurrentClassName(); }

TEST(ReflectionHelperClassName, NamesTheClassOfTheCallingFunction) {
  testing::TestWorld world;
  // Registered, so its name is known to be a class's and not a namespace's.
  ReflectionHelper::Register<Loader>("Common.Utils", "Loader");
  // Registered as Box<int>, while the cases call Box<std::vector<int>> and Box<char>: the name
  // "Box" is what counts, not the template argument.
  ReflectionHelper::Register<Box<int>>("Common.Utils", "Box");
  Loader loader;
  std::string boxed;
  Box<std::vector<int>>().FromMethod(&boxed);
  struct Case {
    const char* caller;
    std::string name;
    const char* expected;
  };
  const Case cases[] = {
      {"member function", loader.FromMethod(1, {}), "Loader"},
      {"constructor", loader.fromConstructor, "Loader"},
      {"lambda in a lambda in a member", loader.FromLambda(), "Loader"},
      {"generic lambda in a member template", loader.FromTemplate(2.5), "Loader"},
      {"lambda in a member initializer", loader.fromInitializer(), "Loader"},
      {"call operator", loader(), "Loader"},
      {"member of a nested class", Loader::Request().FromMethod(), "Loader"},
      {"member of a class template", boxed, "Box"},
      {"member of a class nested in a class template", Box<char>::Item().FromMethod(), "Box"},
      {"free function at global scope", ClassNameAtGlobalScope(), "UnknowClassName"},
      {"free function in an anonymous namespace", ClassNameInAnonymousNamespace(),
       "UnknowClassName"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    EXPECT_EQ(c.name, c.expected);
  }
}

}  // namespace
}  // namespace Common::Utils
