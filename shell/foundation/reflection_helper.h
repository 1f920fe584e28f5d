#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Common::Utils {

// Makes objects from a class name and reads properties by name. C++ cannot find classes at run
// time, so both work from registrations held by the current World: a class is registered under
// "nameSpace.className,assemblyName" with the constructors that may make it, the bases it may be
// returned as and the properties that may be read from it. A failed lookup does not throw: it
// gives the result type's empty value.
class ReflectionHelper {
 public:
  // The assembly of the shell's own classes: the one CreateInstance uses when given none.
  static constexpr std::string_view kShellAssembly = "Shell";

  using Arguments = std::vector<std::any>;

  template <class Class>
  class Registration;

  ReflectionHelper() = delete;

  // Registers `Class` in the current World, replacing an earlier class of the same name. The
  // class can be returned as itself; the Registration adds the rest and is meant to be used
  // right away, while the World lives.
  template <class Class>
  static Registration<Class> Register(std::string_view nameSpace, std::string_view className,
                                      std::string_view assemblyName = kShellAssembly);

  // A new object of the named class made by its registered constructor whose parameter types
  // are exactly the types held by `args` (the parameterless one for no arguments), as T: the
  // class itself or one of its registered bases. Empty when the class is unknown, no constructor
  // fits, the constructor throws or the class cannot be returned as T.
  template <class T>
  static std::shared_ptr<T> CreateInstance(std::string_view nameSpace, std::string_view className,
                                           std::string_view assemblyName,
                                           const Arguments& args = {});
  template <class T>
  static std::shared_ptr<T> CreateInstance(std::string_view nameSpace, std::string_view className,
                                           const Arguments& args = {});

  // The property `_field` registered for the type of `_obj` (its dynamic type when O is
  // polymorphic), when it holds exactly a T; T{} when there is no such property, reading it
  // throws or it holds another type.
  template <class O, class T>
  static T GetObjectValue(const O& _obj, const std::string& _field);

  // The class of the function that calls this, read from the function's name as the compiler
  // gives it: the scope just before the function name. Code in a lambda reports the class of the
  // function the lambda is written in. A member of a class nested in another reports the
  // enclosing class (one level up). A name cannot tell a namespace from a class, so a class is
  // known to enclose others once it is registered in the current World (Register, even with
  // nothing more); a scope not registered counts as a namespace, and a free function in a
  // namespace reports the namespace's last component. "UnknowClassName" for a function at global
  // scope or in an anonymous namespace, and when the name cannot be parsed.
  static std::string GetCurrentClassName(
      std::source_location where = std::source_location::current());

 private:
  // A made object is held in a std::any as a std::shared_ptr of its class; a view turns it
  // into a std::any holding a std::shared_ptr of one type it may be returned as.
  using View = std::function<std::any(const std::any& made)>;
  using Getter = std::function<std::any(const void* object)>;
  using PropertyTable = std::unordered_map<std::string, Getter>;

  struct ConstructorEntry {
    std::vector<std::type_index> parameters;
    std::function<std::any(const Arguments& args)> make;
  };
  struct ClassEntry {
    std::vector<ConstructorEntry> constructors;
    std::unordered_map<std::type_index, View> views;
  };
  struct Registry;

  static std::string QualifiedName(std::string_view nameSpace, std::string_view className,
                                   std::string_view assemblyName);
  static ClassEntry& AddClass(const std::string& qualifiedName, const std::type_info& type);
  static PropertyTable& PropertiesOf(std::type_index type);
  // A std::any holding a std::shared_ptr of type `as`, or an empty one.
  static std::any Make(const std::string& qualifiedName, const Arguments& args, std::type_index as);
  static std::any ReadProperty(std::type_index type, const void* object, const std::string& name);
};

template <class Class>
class ReflectionHelper::Registration {
 public:
  // A constructor taking exactly `Args` (value types: an argument must hold that very type).
  template <class... Args>
  Registration& Constructor() {
    return Constructor<Args...>(
        [](const Args&... values) { return std::make_shared<Class>(values...); });
  }

  // The same, made by `make`: for constructors that only the class itself can reach.
  template <class... Args>
  Registration& Constructor(
      std::type_identity_t<std::function<std::shared_ptr<Class>(const Args&...)>> make) {
    static_assert((std::is_same_v<Args, std::decay_t<Args>> && ...),
                  "constructor arguments are registered by value type");
    entry_.constructors.push_back(
        {{std::type_index(typeid(Args))...}, [make = std::move(make)](const Arguments& args) {
           return [&]<std::size_t... I>(std::index_sequence<I...>) {
             return std::any(make(std::any_cast<const Args&>(args[I])...));
           }
           (std::index_sequence_for<Args...>{});
         }});
    return *this;
  }

  // Lets CreateInstance return the object as `B`.
  template <class B>
  Registration& Base() {
    static_assert(std::is_base_of_v<B, Class>, "not a base of the registered class");
    entry_.views[std::type_index(typeid(B))] = [](const std::any& made) {
      return std::any(
          std::static_pointer_cast<B>(std::any_cast<const std::shared_ptr<Class>&>(made)));
    };
    return *this;
  }

  // A property read by `getter`: a member data pointer, a const member function or a callable
  // taking `const Class&`. The property holds the getter's result type without references.
  template <class Get>
  Registration& Property(const std::string& name, Get getter) {
    properties_[name] = [getter = std::move(getter)](const void* object) {
      return std::any(std::invoke(getter, *static_cast<const Class*>(object)));
    };
    return *this;
  }

 private:
  friend class ReflectionHelper;

  Registration(ClassEntry& entry, PropertyTable& properties)
      : entry_(entry), properties_(properties) {}

  ClassEntry& entry_;
  PropertyTable& properties_;
};

template <class Class>
ReflectionHelper::Registration<Class> ReflectionHelper::Register(std::string_view nameSpace,
                                                                 std::string_view className,
                                                                 std::string_view assemblyName) {
  Registration<Class> registration(
      AddClass(QualifiedName(nameSpace, className, assemblyName), typeid(Class)),
      PropertiesOf(std::type_index(typeid(Class))));
  registration.template Base<Class>();
  return registration;
}

template <class T>
std::shared_ptr<T> ReflectionHelper::CreateInstance(std::string_view nameSpace,
                                                    std::string_view className,
                                                    std::string_view assemblyName,
                                                    const Arguments& args) {
  std::any made =
      Make(QualifiedName(nameSpace, className, assemblyName), args, std::type_index(typeid(T)));
  const auto* object = std::any_cast<std::shared_ptr<T>>(&made);
  return object ? *object : nullptr;
}

template <class T>
std::shared_ptr<T> ReflectionHelper::CreateInstance(std::string_view nameSpace,
                                                    std::string_view className,
                                                    const Arguments& args) {
  return CreateInstance<T>(nameSpace, className, kShellAssembly, args);
}

template <class O, class T>
T ReflectionHelper::GetObjectValue(const O& _obj, const std::string& _field) {
  // typeid names the dynamic type of a polymorphic object, and the getters registered for that
  // type expect the address of the whole object, not of its O subobject.
  const void* object;
  if constexpr (std::is_polymorphic_v<O>) {
    object = dynamic_cast<const void*>(&_obj);
  } else {
    object = &_obj;
  }
  std::any value = ReadProperty(std::type_index(typeid(_obj)), object, _field);
  const T* read = std::any_cast<T>(&value);
  return read ? *read : T{};
}

}  // namespace Common::Utils
