#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

class JavaObject;
class JavaProxy;

// A value crossing the Java bridge: null, boolean, int, String, String[], byte[], a Java object
// or a proxy that implements a Java interface on this side.
using JavaValue = std::variant<std::nullptr_t, bool, std::int32_t, std::string,
                               std::vector<std::string>, std::vector<std::uint8_t>,
                               std::shared_ptr<JavaObject>, std::shared_ptr<JavaProxy>>;

// What the Java side throws back: a missing class member, or an exception of the method itself.
// The message starts with the Java exception's class name.
class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JNI descriptor of a Java class name: "java.lang.String" gives "Ljava/lang/String;".
std::string JniClassDescriptor(std::string_view className);
// The JNI type of an argument. Null is typed as java.lang.Object, as the bridge cannot know more.
std::string JniTypeOf(const JavaValue& value);
// "(" + the arguments' types + ")" + the result type.
std::string JniSignature(const std::vector<JavaValue>& arguments, std::string_view resultType);

template <class T>
constexpr bool kIsOptionalResult = false;
template <class T>
constexpr bool kIsOptionalResult<std::optional<T>> = true;

// The JNI type of a result read as R (void, bool, int32, String, String[], byte[], object, or
// an optional one of these, which tells a Java null apart).
template <class R>
std::string JniResultType() {
  if constexpr (kIsOptionalResult<R>) {
    return JniResultType<typename R::value_type>();
  } else if constexpr (std::is_void_v<R>) {
    return "V";
  } else if constexpr (std::is_same_v<R, bool>) {
    return "Z";
  } else if constexpr (std::is_same_v<R, std::int32_t>) {
    return "I";
  } else if constexpr (std::is_same_v<R, std::string>) {
    return "Ljava/lang/String;";
  } else if constexpr (std::is_same_v<R, std::vector<std::string>>) {
    return "[Ljava/lang/String;";
  } else if constexpr (std::is_same_v<R, std::vector<std::uint8_t>>) {
    return "[B";
  } else {
    static_assert(std::is_same_v<R, std::shared_ptr<JavaObject>>, "no Java type for this result");
    return "Ljava/lang/Object;";
  }
}

// Reads a result as R. A Java null reads as the empty text or array, a null object, or no
// value of an optional R; any other type than R is a ClassCastException.
template <class R>
R FromJava(const JavaValue& value) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (kIsOptionalResult<R>) {
    if (std::holds_alternative<std::nullptr_t>(value)) return std::nullopt;
    return FromJava<typename R::value_type>(value);
  } else {
    if (const R* held = std::get_if<R>(&value)) return *held;
    if constexpr (!std::is_same_v<R, bool> && !std::is_same_v<R, std::int32_t>) {
      if (std::holds_alternative<std::nullptr_t>(value)) return R{};
    }
    throw JavaException("java.lang.ClassCastException: " + JniTypeOf(value) + " is not " +
                        JniResultType<R>());
  }
}

// An argument as the bridge carries it; a proxy of a derived type passes as its interface.
template <class T>
JavaValue ToJava(T&& argument) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, JavaValue>) {
    return std::forward<T>(argument);
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                       std::is_array_v<std::remove_reference_t<T>>) {
    return std::string(argument);
  } else if constexpr (std::is_same_v<D, int>) {
    return static_cast<std::int32_t>(argument);
  } else if constexpr (std::is_convertible_v<D, std::shared_ptr<JavaProxy>> &&
                       !std::is_same_v<D, std::nullptr_t>) {
    return std::shared_ptr<JavaProxy>(std::forward<T>(argument));
  } else {
    return JavaValue(std::forward<T>(argument));
  }
}

// One call the shell made into Java. `method` is "<init>" for a construction.
struct JavaCall {
  std::string className;
  bool isStatic = false;
  std::string method;
  std::string signature;
  std::vector<JavaValue> arguments;

  bool operator==(const JavaCall&) const = default;
};

// "static com.example.Device.getOAID()Ljava/lang/String;" followed by the arguments.
std::ostream& operator<<(std::ostream& out, const JavaCall& call);
std::ostream& operator<<(std::ostream& out, const JavaValue& value);

}  // namespace engine
